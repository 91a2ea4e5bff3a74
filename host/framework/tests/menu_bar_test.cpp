#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "gtk/menu_bar.hpp"
#include "gtk_driving.hpp"

namespace framework::gtk {
namespace {

using namespace framework::testing_gtk;

std::string label_of(GtkWidget* item) { return gtk_menu_item_get_label(GTK_MENU_ITEM(item)); }

GtkWidget* submenu_of(GtkWidget* item) { return gtk_menu_item_get_submenu(GTK_MENU_ITEM(item)); }

TEST(ParseAccelerator, ReadsModifiersAndKey) {
    struct Case {
        const char* text;
        guint key;
        GdkModifierType modifiers;
    };
    const Case cases[] = {
        {"CmdOrCtrl+Shift+P", GDK_KEY_p, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)},
        {"commandorcontrol+shift+g", GDK_KEY_g, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)},
        {"Alt+F4", GDK_KEY_F4, GDK_MOD1_MASK},
        {"Ctrl + Enter", GDK_KEY_Return, GDK_CONTROL_MASK},
        {"CmdOrCtrl++", GDK_KEY_plus, GDK_CONTROL_MASK},
        {"F12", GDK_KEY_F12, GdkModifierType(0)},
        {"Super+1", GDK_KEY_1, GDK_SUPER_MASK},
    };
    for (const auto& c : cases) {
        auto accel = parse_accelerator(c.text);
        ASSERT_TRUE(accel) << c.text << ": " << accel.error().message;
        EXPECT_EQ(accel->key, c.key) << c.text;
        EXPECT_EQ(accel->modifiers, c.modifiers) << c.text;
    }
}

TEST(ParseAccelerator, RefusesWhatNamesNoKey) {
    for (const char* text : {"", "Ctrl+", "Hyper+P", "Ctrl+Nope", "Ctrl+F25", "Shift"}) {
        EXPECT_FALSE(parse_accelerator(text)) << text;
    }
}

class MenuBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        const Menu menu{{
            Submenu{"File", true, {MenuItem{"restart", "Restart"}, Separator{}, MenuItem{"quit", "Quit"}}},
            Submenu{"Settings",
                    true,
                    {MenuItem{"control", "Control Center", "CmdOrCtrl+Shift+P"}, Separator{}, Separator{},
                     Submenu{"Auto Update",
                             true,
                             {MenuItem{"prompt", "Prompt", {}, true, false}, MenuItem{"silent", "Silent", {}, true, true}}},
                     MenuItem{"off", "Off", {}, false}}},
        }};
        bar_ = create_menu_bar(menu, window_, [this](const std::string& id) { chosen_.push_back(id); });
        gtk_container_add(GTK_CONTAINER(window_), menu_bar_widget(*bar_));
    }
    void TearDown() override {
        bar_.reset();
        gtk_widget_destroy(GTK_WIDGET(window_));
        drain();
    }

    GtkWidget* settings_entry(std::size_t index) { return children(submenu_of(children(menu_bar_widget(*bar_))[1]))[index]; }
    GtkWidget* update_entry(std::size_t index) { return children(submenu_of(settings_entry(3)))[index]; }

    GtkWindow* window_ = nullptr;
    std::shared_ptr<MenuBar> bar_;
    std::vector<std::string> chosen_;
};

TEST_F(MenuBarTest, BuildsSubmenusSeparatorsAndCheckItemsInOrder) {
    const auto top = children(menu_bar_widget(*bar_));
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(label_of(top[0]), "File");
    EXPECT_EQ(label_of(top[1]), "Settings");

    const auto file = children(submenu_of(top[0]));
    ASSERT_EQ(file.size(), 3u);
    EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(file[1]));

    const auto settings = children(submenu_of(top[1]));
    ASSERT_EQ(settings.size(), 5u);
    // Two separators in a row stay two lines.
    EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(settings[1]));
    EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(settings[2]));
    EXPECT_EQ(label_of(settings[3]), "Auto Update");
    EXPECT_FALSE(GTK_IS_CHECK_MENU_ITEM(settings[0]));
    EXPECT_FALSE(gtk_widget_get_sensitive(settings[4]));

    ASSERT_TRUE(GTK_IS_CHECK_MENU_ITEM(update_entry(0)));
    EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(update_entry(0))));
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(update_entry(1))));
}

TEST_F(MenuBarTest, CheckMarksMoveByIdWithoutReportingAChoice) {
    auto handle = make_menu_handle(bar_);
    ASSERT_TRUE(handle.set_checked("silent", false));
    ASSERT_TRUE(handle.set_checked("prompt", true));
    EXPECT_EQ(handle.is_checked("prompt"), true);
    EXPECT_EQ(handle.is_checked("silent"), false);
    EXPECT_TRUE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(update_entry(0))));
    EXPECT_FALSE(gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(update_entry(1))));
    ASSERT_TRUE(handle.set_checked("prompt", true));  // already marked: stays marked
    EXPECT_EQ(handle.is_checked("prompt"), true);
    EXPECT_TRUE(chosen_.empty());

    EXPECT_FALSE(handle.set_checked("quit", true)) << "not a check item";
    EXPECT_FALSE(handle.is_checked("nothing")) << "no such id";
    bar_.reset();
    EXPECT_FALSE(handle.set_checked("prompt", false)) << "the menu is gone";
}

TEST_F(MenuBarTest, ChoosingAnItemReportsItsId) {
    gtk_menu_item_activate(GTK_MENU_ITEM(children(submenu_of(children(menu_bar_widget(*bar_))[0]))[2]));
    gtk_menu_item_activate(GTK_MENU_ITEM(update_entry(0)));
    EXPECT_EQ(chosen_, (std::vector<std::string>{"quit", "prompt"}));
}

TEST_F(MenuBarTest, AcceleratorKeysOnTheWindowChooseTheItem) {
    gtk_widget_show_all(GTK_WIDGET(window_));
    drain();
    press_key(window_, GDK_KEY_P, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
    drain();
    EXPECT_EQ(chosen_, (std::vector<std::string>{"control"}));
}

}  // namespace
}  // namespace framework::gtk
