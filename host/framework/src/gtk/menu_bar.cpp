/*
 * Builds a GTK menu bar from a Menu tree and later reads or sets its check marks by id.
 * create_menu_bar sets up the MenuBar first and then fills it recursively, and each MenuItem
 * leaves a record in the bar's deque whose address is the data of its signal handler. An
 * activation goes from GTK through that record to on_activate with the item's id. MenuHandle keeps
 * a weak pointer to the bar and searches the same records, so a call made after the bar has gone
 * returns an error.
 */
#include "gtk/menu_bar.hpp"

#include "ascii_lower.hpp"
#include "main_thread.hpp"

#include <framework/log_sink.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <ranges>

namespace framework {

namespace gtk {
namespace {

// Ties one MenuItem's widget to its id. bar is a plain back pointer, which holds because the
// MenuBar owns the deque the record lies in.
struct ItemRecord {
    MenuBar* bar = nullptr;
    std::string id;
    GtkWidget* widget = nullptr;
    gulong handler = 0;
};

}  // namespace
}  // namespace gtk

// The backend's side of a MenuHandle.
struct MenuBar {
    GtkWidget* widget = nullptr;
    GtkAccelGroup* accel_group = nullptr;
    GtkWindow* window = nullptr;  // cleared by GLib when the window goes
    // May be empty; choosing an item then does nothing.
    std::function<void(const std::string&)> on_activate;
    std::deque<gtk::ItemRecord> items;  // stable addresses: the signal handlers point into it

    MenuBar() = default;
    // A copy would carry records that point back at the original bar, and its destructor would
    // release the same widget and group a second time.
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;

    ~MenuBar() {
        // The handlers' data points into items, so they are cut before the widgets and the deque
        // go.
        for (auto& item : items) g_signal_handler_disconnect(item.widget, item.handler);
        if (window) {
            gtk_window_remove_accel_group(window, accel_group);
            // Matters when the window outlives the bar: GLib would otherwise write null into this
            // freed field when the window ends.
            g_object_remove_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&window));
        }
        // The items' accelerator labels let go of the group as they are destroyed, so they go first.
        gtk_widget_destroy(widget);
        // Destroying the widget does not free it while references remain. This drops the one
        // create_menu_bar took with g_object_ref_sink; the next line drops the one
        // gtk_accel_group_new gave.
        g_object_unref(widget);
        g_object_unref(accel_group);
    }
};

namespace gtk {
namespace {

// Gives a view into text, so the result lasts no longer than the caller's characters. Text of
// blanks alone comes back empty. The casts are needed because std::isspace is undefined for
// negative values, which a plain char above 127 can be.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// "CmdOrCtrl" is Control here while "Cmd" alone is Super, so "CmdOrCtrl+S" and "Cmd+S" are two
// different shortcuts.
std::optional<GdkModifierType> modifier_named(std::string_view name) {
    const std::string n = ascii_lower(name);
    if (n == "cmdorctrl" || n == "commandorcontrol" || n == "ctrl" || n == "control") return GDK_CONTROL_MASK;
    if (n == "shift") return GDK_SHIFT_MASK;
    if (n == "alt" || n == "option") return GDK_MOD1_MASK;
    if (n == "cmd" || n == "command" || n == "super" || n == "meta") return GDK_SUPER_MASK;
    return std::nullopt;
}

// Returns 0 for a name it does not know; parse_accelerator turns that into an error.
guint key_named(std::string_view name) {
    if (name.size() == 1) {
        const auto c = static_cast<unsigned char>(name.front());
        // "P" and "p" give the same key. Shift counts only when it is named as a modifier.
        if (std::isalnum(c)) return gdk_unicode_to_keyval(std::tolower(c));
        // Splitting at '+' uses up the signs, so this name arrives only when parse_accelerator
        // adds it back for a trailing "++".
        if (c == '+') return GDK_KEY_plus;
    }
    static constexpr std::pair<std::string_view, guint> named[] = {
        {"enter", GDK_KEY_Return},      {"return", GDK_KEY_Return},     {"escape", GDK_KEY_Escape},
        {"esc", GDK_KEY_Escape},        {"space", GDK_KEY_space},       {"tab", GDK_KEY_Tab},
        {"backspace", GDK_KEY_BackSpace}, {"delete", GDK_KEY_Delete},   {"del", GDK_KEY_Delete},
        {"insert", GDK_KEY_Insert},     {"home", GDK_KEY_Home},         {"end", GDK_KEY_End},
        {"pageup", GDK_KEY_Page_Up},    {"pagedown", GDK_KEY_Page_Down}, {"up", GDK_KEY_Up},
        {"down", GDK_KEY_Down},         {"left", GDK_KEY_Left},         {"right", GDK_KEY_Right},
        {"arrowup", GDK_KEY_Up},        {"arrowdown", GDK_KEY_Down},    {"arrowleft", GDK_KEY_Left},
        {"arrowright", GDK_KEY_Right},  {"plus", GDK_KEY_plus},         {"minus", GDK_KEY_minus},
        {"comma", GDK_KEY_comma},       {"period", GDK_KEY_period},
    };
    const std::string n = ascii_lower(name);
    for (const auto& [key_name, key] : named)
        if (n == key_name) return key;
    // "F5" becomes "f5", the digits give 5 and the result is GDK_KEY_F1 + 4. With two digits at
    // most std::stoi cannot overflow, and "f0" or "f25" falls through to 0.
    if (n.size() >= 2 && n.size() <= 3 && n[0] == 'f' && std::ranges::all_of(n.substr(1), [](unsigned char c) { return std::isdigit(c) != 0; })) {
        const int number = std::stoi(n.substr(1));
        if (number >= 1 && number <= 24) return GDK_KEY_F1 + static_cast<guint>(number - 1);
    }
    return 0;
}

void on_item_activate(GtkMenuItem*, gpointer data) {
    auto* record = static_cast<ItemRecord*>(data);
    // Copy: the handler may replace the menu and with it this record.
    const std::string id = record->id;
    // Copied for the same reason: the function lives in the bar, and it must not be destroyed
    // while it runs. Nothing after the call may touch record.
    auto handler = record->bar->on_activate;
    if (handler) handler(id);
}

// Declared ahead because make_submenu and fill_menu call each other, one round for each level of
// nesting.
void fill_menu(MenuBar& bar, GtkMenuShell* shell, const std::vector<MenuEntry>& entries);

GtkWidget* make_item(MenuBar& bar, const MenuItem& item) {
    // checked is tested for presence, not for its value: an item with checked set to false is
    // still a check item, just unmarked.
    GtkWidget* widget = item.checked ? gtk_check_menu_item_new_with_label(item.title.c_str())
                                     : gtk_menu_item_new_with_label(item.title.c_str());
    // Done before the handler is connected below, so the initial mark does not reach on_activate.
    if (item.checked) gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), *item.checked);
    gtk_widget_set_sensitive(widget, item.enabled);
    if (item.accelerator) {
        // An accelerator that does not parse leaves the item usable by mouse.
        if (auto accel = parse_accelerator(*item.accelerator))
            gtk_widget_add_accelerator(widget, "activate", bar.accel_group, accel->key, accel->modifiers,
                                       GTK_ACCEL_VISIBLE);
        else
            log(LogLevel::warn, "menu item `{}` keeps no accelerator: {}", item.id, accel.error());
    }
    // The record must be at its final address before the connect, and the handler id comes only
    // from the connect, so it starts as 0 and is filled in next.
    auto& record = bar.items.emplace_back(ItemRecord{&bar, item.id, widget, 0});
    record.handler = g_signal_connect(widget, "activate", G_CALLBACK(on_item_activate), &record);
    return widget;
}

// A submenu's own entry gets no record, so opening it does not call on_activate and check_items
// cannot find it.
GtkWidget* make_submenu(MenuBar& bar, const Submenu& submenu) {
    GtkWidget* widget = gtk_menu_item_new_with_label(submenu.title.c_str());
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(menu), bar.accel_group);
    fill_menu(bar, GTK_MENU_SHELL(menu), submenu.entries);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), menu);
    gtk_widget_set_sensitive(widget, submenu.enabled);
    return widget;
}

void fill_menu(MenuBar& bar, GtkMenuShell* shell, const std::vector<MenuEntry>& entries) {
    for (const auto& entry : entries) {
        GtkWidget* widget = std::visit(
            [&](const auto& e) -> GtkWidget* {
                using T = std::decay_t<decltype(e)>;
                // The last branch takes whatever is neither MenuItem nor Separator; a new kind of
                // entry that does not convert to Submenu fails to compile here instead of being
                // skipped.
                if constexpr (std::is_same_v<T, MenuItem>) return make_item(bar, e);
                else if constexpr (std::is_same_v<T, Separator>) return gtk_separator_menu_item_new();
                else return make_submenu(bar, e);
            },
            entry);
        gtk_menu_shell_append(shell, widget);
    }
}

}  // namespace

// Takes the last part as the key and the parts before it as modifiers, and stops at the first name
// it does not know. "CmdOrCtrl+Shift+P" gives Control and Shift with the key p.
std::expected<Accelerator, Error> parse_accelerator(std::string_view text) {
    Accelerator accel;
    std::string_view rest = text;
    // A trailing "++" means the plus key itself.
    const bool plus_key = rest.size() >= 2 && rest.ends_with("++");
    // "Ctrl++" leaves "Ctrl" to split and gets "+" back as its last part: Control with the plus
    // key. A lone "+" is too short for this, splits into two empty parts and is refused.
    if (plus_key) rest.remove_suffix(2);
    std::vector<std::string_view> parts;
    for (auto part : std::views::split(rest, '+')) parts.emplace_back(trim(std::string_view(part.begin(), part.end())));
    if (plus_key) parts.emplace_back("+");
    // An empty text gives no parts and "Ctrl+" ends in an empty one. The first case must be caught
    // here, as size() - 1 below would wrap round.
    if (parts.empty() || parts.back().empty())
        return std::unexpected(Error{fmt::format("accelerator `{}` names no key", text)});
    for (auto name : parts | std::views::take(parts.size() - 1)) {
        auto modifier = modifier_named(name);
        if (!modifier) return std::unexpected(Error{fmt::format("accelerator `{}`: unknown modifier `{}`", text, name)});
        accel.modifiers = GdkModifierType(accel.modifiers | *modifier);
    }
    accel.key = key_named(parts.back());
    if (accel.key == 0)
        return std::unexpected(Error{fmt::format("accelerator `{}`: unknown key `{}`", text, parts.back())});
    return accel;
}

std::shared_ptr<MenuBar> create_menu_bar(const Menu& menu, GtkWindow* window,
                                         std::function<void(const std::string& id)> on_activate) {
    auto bar = std::make_shared<MenuBar>();
    bar->widget = gtk_menu_bar_new();
    // A new widget's reference is floating. Sinking it makes it the bar's own, so the widget lasts
    // until ~MenuBar even if its container lets go of it.
    g_object_ref_sink(bar->widget);
    bar->accel_group = gtk_accel_group_new();
    bar->on_activate = std::move(on_activate);
    // Without a window the group is still made, since make_item needs one, but the shortcuts are
    // attached to no window.
    if (window) {
        bar->window = window;
        g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&bar->window));
        gtk_window_add_accel_group(window, bar->accel_group);
    }
    // Must follow the lines that set accel_group, which make_item and make_submenu pass to GTK.
    for (const auto& submenu : menu.submenus) gtk_menu_shell_append(GTK_MENU_SHELL(bar->widget), make_submenu(*bar, submenu));
    gtk_widget_show_all(bar->widget);
    return bar;
}

GtkWidget* menu_bar_widget(MenuBar& bar) { return bar.widget; }

MenuHandle make_menu_handle(std::weak_ptr<MenuBar> bar) { return MenuHandle(std::move(bar)); }

}  // namespace gtk

namespace {

using gtk::ItemRecord;

// Collects each record with this id, as nothing keeps ids unique. The pointers lead into the bar's
// deque and do not keep it alive, so they are for use at once, not for storing.
std::expected<std::vector<ItemRecord*>, Error> check_items(const std::weak_ptr<MenuBar>& weak, std::string_view id) {
    auto bar = weak.lock();
    if (!bar) return std::unexpected(Error{"the menu no longer exists"});
    std::vector<ItemRecord*> found;
    for (auto& item : bar->items)
        if (item.id == id) found.push_back(&item);
    if (found.empty()) return std::unexpected(Error{fmt::format("no menu item with id `{}`", id)});
    // One plain item among several with the same id refuses the whole call, so set_checked changes
    // all of them or none.
    for (auto* item : found)
        if (!GTK_IS_CHECK_MENU_ITEM(item->widget))
            return std::unexpected(Error{fmt::format("menu item `{}` is not a check item", id)});
    return found;
}

}  // namespace

std::expected<void, Error> MenuHandle::set_checked(std::string_view id, bool checked) {
    FRAMEWORK_ASSERT_MAIN_THREAD();
    auto items = check_items(bar_, id);
    if (!items) return std::unexpected(items.error());
    for (auto* item : *items) {
        // Setting the mark emits "activate"; the user did not choose the item.
        g_signal_handler_block(item->widget, item->handler);
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item->widget), checked);
        g_signal_handler_unblock(item->widget, item->handler);
    }
    return {};
}

std::expected<bool, Error> MenuHandle::is_checked(std::string_view id) const {
    FRAMEWORK_ASSERT_MAIN_THREAD();
    auto items = check_items(bar_, id);
    if (!items) return std::unexpected(items.error());
    // Reads the first item built with this id. A user's click toggles one item alone, so items
    // that share an id can differ until the next set_checked. front() exists because check_items
    // reports an empty result as an error.
    return gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(items->front()->widget)) != FALSE;
}

}  // namespace framework
