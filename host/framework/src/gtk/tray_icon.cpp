/*
 * Shows a tray icon with a menu and turns clicks and menu choices into calls of on_event.
 * create_tray_icon starts with a GtkStatusIcon and a two-second timer; if no tray has embedded the
 * icon by then, on_embed_deadline, on_bus and on_host_answer ask the session bus for a
 * status-notifier host, and switch_to_status_notifier hands the same menu to an indicator. The
 * callbacks carry a plain TrayIcon pointer, so the destructor has to stop the timer, cancel the
 * bus question and disconnect the signals before the object goes.
 */
#include "gtk/tray_icon.hpp"

#include <framework/log_sink.hpp>

#include <fmt/format.h>
#include <libayatana-appindicator/app-indicator.h>
#include <unistd.h>

#include <expected>
#include <filesystem>
#include <fstream>

#include "loaded_library.hpp"

namespace framework::gtk {

namespace {

// GtkStatusIcon is deprecated, yet it is the only tray icon of GTK 3 that reports clicks.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

GdkPixbuf* decode_png(std::span<const unsigned char> png) {
    if (png.empty()) return nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (!loader) return nullptr;
    GdkPixbuf* pixbuf = nullptr;
    // The loader has to be closed even after a failed write, so the write's result is kept and
    // tested after the close.
    const bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) != FALSE;
    if (gdk_pixbuf_loader_close(loader, nullptr) && written) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        // The pixbuf belongs to the loader; the extra reference lets it outlive the loader and
        // passes to the caller, who must drop it.
        if (pixbuf) g_object_ref(pixbuf);
    }
    g_object_unref(loader);
    return pixbuf;
}

void on_menu_item(GtkMenuItem*, gpointer data) {
    // Both pointers were attached to the item by create_tray_icon; the id points into the icon's
    // item_ids, so the handler works the same under either kind of tray icon.
    auto* icon = static_cast<TrayIcon*>(g_object_get_data(G_OBJECT(data), "framework-tray"));
    const auto* id = static_cast<const std::string*>(g_object_get_data(G_OBJECT(data), "framework-tray-id"));
    if (icon && id && icon->on_event) icon->on_event(TrayMenuClick{*id});
}

gboolean on_button_press(GtkStatusIcon* status_icon, GdkEventButton* event, gpointer data) {
    auto* icon = static_cast<TrayIcon*>(data);
    TrayClick click;
    // GDK sends a double press in addition to the single ones, so a double click arrives as left,
    // left, double_. Triple presses and double presses of other buttons are swallowed with TRUE; a
    // middle press returns FALSE and stays open to other handlers.
    if (event->type == GDK_2BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY) click.kind = TrayClick::Kind::double_;
    else if (event->type != GDK_BUTTON_PRESS) return TRUE;
    else if (event->button == GDK_BUTTON_PRIMARY) click.kind = TrayClick::Kind::left;
    else if (event->button == GDK_BUTTON_SECONDARY) click.kind = TrayClick::Kind::right;
    else return FALSE;
    click.x = event->x_root;
    click.y = event->y_root;
    GdkRectangle area{};
    // If the geometry is unknown, width and height keep the values TrayClick starts with.
    if (gtk_status_icon_get_geometry(status_icon, nullptr, &area, nullptr)) {
        click.width = area.width;
        click.height = area.height;
    }
    if (icon->on_event) icon->on_event(click);
    // The event goes out before the menu opens. double_ opens no menu itself, but with
    // menu_on_left_click the single presses before it do.
    const bool opens_menu = click.kind == TrayClick::Kind::right ||
                            (click.kind == TrayClick::Kind::left && icon->menu_on_left_click);
    if (opens_menu) gtk_menu_popup_at_pointer(GTK_MENU(icon->menu), reinterpret_cast<GdkEvent*>(event));
    return TRUE;
}

// The status-notifier library, loaded the first time an item is made: where an X11 tray takes
// the icon, or no host runs, it and its menu exporter are never needed.
struct StatusNotifier {
    decltype(&::app_indicator_new) item_new;
    decltype(&::app_indicator_set_menu) set_menu;
    decltype(&::app_indicator_set_status) set_status;
};

const std::expected<StatusNotifier, Error>& status_notifier() {
    // The library is tried once per process: a failure is kept as well, and later calls get the
    // same error without another attempt.
    static const auto loaded = []() -> std::expected<StatusNotifier, Error> {
        constexpr const char* soname = "libayatana-appindicator3.so.1";
        auto so = LoadedLibrary::open(soname);
        if (!so) return std::unexpected(so.error());
        StatusNotifier lib{};
        if (!so->bind("app_indicator_new", lib.item_new) || !so->bind("app_indicator_set_menu", lib.set_menu) ||
            !so->bind("app_indicator_set_status", lib.set_status)) {
            return std::unexpected(Error{fmt::format("{} lacks a function the tray calls", soname)});
        }
        return lib;
    }();
    return loaded;
}

// The status-notifier item shows an image file; the icon's own bytes go to the runtime folder.
void switch_to_status_notifier(TrayIcon& icon) {
    const auto& lib = status_notifier();
    if (!lib) {
        log(LogLevel::warn, "no status-notifier item: {}; the tray keeps its X11 icon", lib.error());
        return;
    }
    // With process id 4711 the file is framework-tray-4711.png in the user's runtime folder.
    const auto image = std::filesystem::path(g_get_user_runtime_dir()) / fmt::format("framework-tray-{}.png", getpid());
    // The temporary stream closes at the end of this statement, so the file's bytes are out before
    // the check below and before the indicator is given the path.
    std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(icon.png.data()),
                                                  static_cast<std::streamsize>(icon.png.size()));
    const bool have_image = !icon.png.empty() && std::filesystem::exists(image);
    // indicator_image is set only when the file exists; the destructor takes a non-empty path as
    // the sign that there is a file to remove.
    if (have_image) icon.indicator_image = image.string();
    AppIndicator* indicator = lib->item_new(fmt::format("framework-{}", getpid()).c_str(),
                                            have_image ? icon.indicator_image.c_str() : "application-x-executable",
                                            APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    // The indicator shows the menu that was built for the X11 icon, so the item handlers and their
    // ids go on working.
    lib->set_menu(indicator, GTK_MENU(icon.menu));
    lib->set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    icon.indicator = G_OBJECT(indicator);
    // The X11 icon is hidden last, and only on this path: without the library the function has
    // returned above and the icon stays.
    gtk_status_icon_set_visible(icon.status_icon, FALSE);
}

// The steps of the question whether a status-notifier host runs. A step whose question was
// cancelled with its icon finishes with an error and does not touch the icon.
void on_host_answer(GObject* bus, GAsyncResult* result, gpointer data) {
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
    if (!reply) return;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    // The icon is reached only after a successful reply. After a cancel, data may point to a
    // destroyed TrayIcon, and the early return keeps it untouched.
    auto* icon = static_cast<TrayIcon*>(data);
    // Asked a second time because a tray may have embedded the icon while the bus was answering;
    // switching then would replace a working icon.
    if (owned && !gtk_status_icon_is_embedded(icon->status_icon)) switch_to_status_notifier(*icon);
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    GDBusConnection* bus = g_bus_get_finish(result, nullptr);
    if (!bus) return;
    auto* icon = static_cast<TrayIcon*>(data);
    // NameHasOwner only asks and does not start the service. The wait ends after 1000 ms, which
    // counts as no reply, so the X11 icon stays.
    g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", g_variant_new("(s)", "org.kde.StatusNotifierWatcher"), G_VARIANT_TYPE("(b)"),
                           G_DBUS_CALL_FLAGS_NONE, 1000, icon->probe, on_host_answer, icon);
    g_object_unref(bus);
}

// Asked without waiting: the loop goes on while the bus answers.
gboolean on_embed_deadline(gpointer data) {
    auto* icon = static_cast<TrayIcon*>(data);
    // Returning G_SOURCE_REMOVE ends this timer; with the id cleared, the destructor does not
    // remove a source that no longer exists.
    icon->fallback_source = 0;
    if (gtk_status_icon_is_embedded(icon->status_icon)) return G_SOURCE_REMOVE;
    // No session bus: asking for one would start a new bus rather than find a host.
    const bool bus_known = g_getenv("DBUS_SESSION_BUS_ADDRESS") ||
                           std::filesystem::exists(std::filesystem::path(g_get_user_runtime_dir()) / "bus");
    if (bus_known) g_bus_get(G_BUS_TYPE_SESSION, icon->probe, on_bus, icon);
    return G_SOURCE_REMOVE;
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

TrayIcon::~TrayIcon() {
    // Timer and bus question go first, since their callbacks would otherwise run with a dangling
    // icon pointer.
    if (fallback_source) g_source_remove(fallback_source);
    g_cancellable_cancel(probe);
    g_object_unref(probe);
    if (indicator) {
        // An indicator exists only if the library loaded, so the cached result can be dereferenced
        // without a check.
        status_notifier()->set_status(reinterpret_cast<AppIndicator*>(indicator), APP_INDICATOR_STATUS_PASSIVE);
        g_object_unref(indicator);
        std::error_code ec;
        if (!indicator_image.empty()) std::filesystem::remove(indicator_image, ec);
    }
    if (status_icon) {
        g_signal_handlers_disconnect_by_data(status_icon, this);
        gtk_status_icon_set_visible(status_icon, FALSE);
        g_object_unref(status_icon);
    }
    if (menu) {
        // The menu goes while item_ids still exists: members are destroyed after this body, and
        // the menu items hold pointers into that deque.
        gtk_widget_destroy(menu);
        g_object_unref(menu);
    }
}

std::unique_ptr<TrayIcon> create_tray_icon(std::span<const unsigned char> png, const TrayMenu& menu,
                                           bool menu_on_left_click,
                                           std::function<void(const TrayEvent&)> on_event) {
    auto icon = std::make_unique<TrayIcon>();
    icon->menu_on_left_click = menu_on_left_click;
    icon->on_event = std::move(on_event);
    // A copy, because switch_to_status_notifier writes these bytes seconds later, when the
    // caller's span may no longer be valid.
    icon->png.assign(png.begin(), png.end());

    icon->menu = gtk_menu_new();
    // A new menu has a floating reference; sinking it makes the TrayIcon an owner, which the unref
    // in the destructor matches.
    g_object_ref_sink(icon->menu);
    for (const auto& entry : menu.entries) {
        GtkWidget* widget = nullptr;
        if (const auto* item = std::get_if<TrayItem>(&entry)) {
            widget = gtk_menu_item_new_with_label(item->title.c_str());
            g_object_set_data(G_OBJECT(widget), "framework-tray", icon.get());
            // emplace_back on a deque leaves existing elements where they are, so the addresses
            // stored for earlier items stay valid as more are added. A vector could move them.
            g_object_set_data(G_OBJECT(widget), "framework-tray-id", &icon->item_ids.emplace_back(item->id));
            g_signal_connect(widget, "activate", G_CALLBACK(on_menu_item), widget);
        } else {
            widget = gtk_separator_menu_item_new();
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(icon->menu), widget);
    }
    gtk_widget_show_all(icon->menu);

    if (GdkPixbuf* pixbuf = decode_png(png)) {
        icon->status_icon = gtk_status_icon_new_from_pixbuf(pixbuf);
        g_object_unref(pixbuf);
    } else {
        log(LogLevel::warn, "the tray image is not a PNG image; the tray shows a generic icon");
        icon->status_icon = gtk_status_icon_new_from_icon_name("application-x-executable");
    }
    g_signal_connect(icon->status_icon, "button-press-event", G_CALLBACK(on_button_press), icon.get());
    gtk_status_icon_set_visible(icon->status_icon, TRUE);
    // An X11 tray embeds the icon within moments; otherwise look for a status-notifier host.
    icon->fallback_source = g_timeout_add_seconds(2, on_embed_deadline, icon.get());
    return icon;
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace framework::gtk
