#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <string>
#include <vector>

#include "gtk/tray_icon.hpp"
#include "app_fixture.hpp"
#include "child_process.hpp"
#include "fake_bus_service.hpp"
#include "gtk_driving.hpp"

namespace framework::gtk {
namespace {

using namespace framework::testing_gtk;
using framework::testing::pump_until;

std::vector<unsigned char> tray_png() {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 512, 512);
    gdk_pixbuf_fill(pixbuf, 0x2060c0ff);
    gchar* data = nullptr;
    gsize size = 0;
    gdk_pixbuf_save_to_buffer(pixbuf, &data, &size, "png", nullptr, nullptr);
    std::vector<unsigned char> png(data, data + size);
    g_free(data);
    g_object_unref(pixbuf);
    return png;
}

const TrayMenu menu{{TrayItem{"hide", "隐藏"}, TrayItem{"show", "显示"}, TraySeparator{}, TraySeparator{},
                     TrayItem{"quit", "退出"}}};

std::string describe(const TrayEvent& event) {
    if (const auto* item = std::get_if<TrayMenuClick>(&event)) return "item " + item->id;
    switch (std::get<TrayClick>(event).kind) {
        case TrayClick::Kind::left: return "left";
        case TrayClick::Kind::right: return "right";
        case TrayClick::Kind::double_: return "double";
    }
    return "?";
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

class TrayIconTest : public ::testing::Test {
protected:
    std::unique_ptr<TrayIcon> make(bool menu_on_left_click = false) {
        return create_tray_icon(tray_png(), menu, menu_on_left_click,
                                [this](const TrayEvent& event) { events_.push_back(describe(event)); });
    }
    void TearDown() override {
        tray_manager_.reset();
        drain();
    }

    // A real X11 tray, when one is installed; the icon embeds itself in it.
    bool start_tray_manager() {
        if (framework::testing::find_program("trayer", std::getenv("PATH")).empty()) {
            return false;
        }
        // The bottom right corner, where the windows of tests running beside this one rarely reach.
        tray_manager_.emplace(framework::testing::Command{
            .argv = {"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request"}});
        return true;
    }

    std::vector<std::string> events_;
    std::optional<framework::testing::Server> tray_manager_;
};

TEST_F(TrayIconTest, MenuKeepsItsEntriesAndReportsChosenItems) {
    auto icon = make();
    ASSERT_NE(icon->status_icon, nullptr);
    EXPECT_NE(gtk_status_icon_get_pixbuf(icon->status_icon), nullptr) << "the PNG decodes into the icon";
    const auto entries = children(icon->menu);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(entries[0])), "隐藏");
    EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(entries[2]));
    EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(entries[3]));
    gtk_menu_item_activate(GTK_MENU_ITEM(entries[4]));
    gtk_menu_item_activate(GTK_MENU_ITEM(entries[1]));
    EXPECT_EQ(events_, (std::vector<std::string>{"item quit", "item show"}));
}

TEST_F(TrayIconTest, ImageThatDoesNotDecodeLeavesAGenericIcon) {
    const unsigned char junk[] = {1, 2, 3};
    auto icon = create_tray_icon(junk, menu, false, nullptr);
    ASSERT_NE(icon->status_icon, nullptr);
    EXPECT_EQ(gtk_status_icon_get_storage_type(icon->status_icon), GTK_IMAGE_ICON_NAME);
}

// Where no X11 tray takes the icon, the bus is asked, without waiting, whether a status-notifier
// host runs; here a stand-in owns the watcher's name, and the item takes the icon's place.
TEST_F(TrayIconTest, WithoutAnX11TrayAStatusNotifierHostTakesTheIcon) {
    if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    framework::testing::FakeBusService watcher(
        "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
        R"(<node><interface name="org.kde.StatusNotifierWatcher"><method name="RegisterStatusNotifierItem">
<arg type="s" direction="in"/></method></interface></node>)",
        [](const std::string&, GVariant*) { return g_variant_new("()"); });
    ASSERT_TRUE(pump_until([&] { return watcher.owned(); }));
    auto icon = make();
    ASSERT_TRUE(pump_until([&] { return icon->indicator != nullptr || gtk_status_icon_is_embedded(icon->status_icon); },
                           std::chrono::seconds(30)));
    if (gtk_status_icon_is_embedded(icon->status_icon)) GTEST_SKIP() << "an X11 tray runs on this display";
    EXPECT_FALSE(gtk_status_icon_get_visible(icon->status_icon));
}

TEST_F(TrayIconTest, ClicksInARealX11TrayReachTheHandlerAndOnlyRightOpensTheMenu) {
    if (!start_tray_manager()) GTEST_SKIP() << "no X11 tray manager (trayer) installed";
    auto icon = make();
    ASSERT_TRUE(pump_until([&] { return gtk_status_icon_is_embedded(icon->status_icon) != FALSE; }));
    // The tray lays its icons out a moment after embedding them: wait for the place to settle.
    GdkRectangle area{};
    int unchanged = 0;
    ASSERT_TRUE(pump_until([&] {
        GdkRectangle now{};
        gtk_status_icon_get_geometry(icon->status_icon, nullptr, &now, nullptr);
        const bool same = now.width > 0 && now.x == area.x && now.y == area.y && now.width == area.width;
        unchanged = same ? unchanged + 1 : 0;
        area = now;
        g_usleep(10000);
        return unchanged >= 30;
    }));
    // Read the place again before each click: other icons may join the tray meanwhile.
    const auto xdotool = [&](const std::string& args) {
        drain();
        gtk_status_icon_get_geometry(icon->status_icon, nullptr, &area, nullptr);
        const std::string command = fmt::format("xdotool mousemove {} {} {}", area.x + area.width / 2,
                                                area.y + area.height / 2, args);
        ASSERT_TRUE(g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, nullptr, nullptr));
    };

    xdotool("click 1");
    ASSERT_TRUE(pump_until([&] { return !events_.empty(); }));
    drain();
    EXPECT_EQ(events_, (std::vector<std::string>{"left"}));
    EXPECT_FALSE(gtk_widget_get_visible(icon->menu)) << "a left click opens no menu";

    events_.clear();
    xdotool("click 3");
    ASSERT_TRUE(pump_until([&] { return !events_.empty(); }));
    EXPECT_EQ(events_, (std::vector<std::string>{"right"}));
    EXPECT_TRUE(pump_until([&] { return gtk_widget_get_visible(icon->menu) != FALSE; }));
    gtk_menu_popdown(GTK_MENU(icon->menu));
    drain();

    events_.clear();
    xdotool("click --repeat 2 --delay 40 1");
    ASSERT_TRUE(pump_until([&] { return std::ranges::count(events_, "double") == 1; })) << events_.size();
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace
}  // namespace framework::gtk
