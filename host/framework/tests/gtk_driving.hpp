#pragma once
// Driving real GTK widgets from tests: running the loop, finding widgets, sending keys.

#include <gtk/gtk.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace framework::testing_gtk {

// Runs the main loop until nothing is pending.
inline void drain() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// Runs the main loop until done() holds or the time is up; true when done() held.
inline bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    auto end = std::chrono::steady_clock::now() + limit;
    // Wakes the blocking iteration now and then, so conditions set off the loop are seen too.
    guint tick = g_timeout_add(5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool held = true;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            held = false;
            break;
        }
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
    return held;
}

inline void pump_for(std::chrono::milliseconds time) {
    auto end = std::chrono::steady_clock::now() + time;
    pump_until([&] { return std::chrono::steady_clock::now() > end; }, time + std::chrono::seconds(1));
}

inline std::vector<GtkWidget*> children(GtkWidget* container) {
    std::vector<GtkWidget*> out;
    GList* list = gtk_container_get_children(GTK_CONTAINER(container));
    for (GList* l = list; l; l = l->next) out.push_back(GTK_WIDGET(l->data));
    g_list_free(list);
    return out;
}

// The shown toplevel windows of a type, e.g. GTK_TYPE_MESSAGE_DIALOG.
inline std::vector<GtkWindow*> toplevels_of(GType type) {
    std::vector<GtkWindow*> out;
    GList* list = gtk_window_list_toplevels();
    for (GList* l = list; l; l = l->next)
        if (G_TYPE_CHECK_INSTANCE_TYPE(l->data, type) && gtk_widget_get_visible(GTK_WIDGET(l->data)))
            out.push_back(GTK_WINDOW(l->data));
    g_list_free(list);
    return out;
}

// The message dialogs on screen, oldest first.
inline std::vector<GtkMessageDialog*> shown_dialogs() {
    std::vector<GtkMessageDialog*> out;
    for (GtkWindow* window : toplevels_of(GTK_TYPE_MESSAGE_DIALOG)) out.push_back(GTK_MESSAGE_DIALOG(window));
    return out;
}

// A message dialog's primary text.
inline std::string dialog_text(GtkMessageDialog* dialog) {
    gchar* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    std::string out = text != nullptr ? text : "";
    g_free(text);
    return out;
}

// A key press delivered through GTK's own event handling, as the keyboard would.
inline void press_key(GtkWindow* window, guint keyval, GdkModifierType state = GdkModifierType(0)) {
    GdkDisplay* display = gdk_display_get_default();
    GdkEvent* event = gdk_event_new(GDK_KEY_PRESS);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(GTK_WIDGET(window))));
    event->key.keyval = keyval;
    event->key.state = state;
    event->key.time = GDK_CURRENT_TIME;
    GdkKeymapKey* keys = nullptr;
    gint n_keys = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), gdk_keyval_to_lower(keyval), &keys,
                                          &n_keys)) {
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        g_free(keys);
    }
    gdk_event_set_device(event, gdk_seat_get_keyboard(gdk_display_get_default_seat(display)));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

}  // namespace framework::testing_gtk
