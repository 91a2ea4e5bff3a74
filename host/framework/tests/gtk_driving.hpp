#pragma once
// Driving real GTK widgets from tests: running the loop, finding widgets, sending keys.

#include <gtk/gtk.h>

#include <vector>

namespace framework::testing_gtk {

// Runs the main loop until nothing is pending.
inline void drain() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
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
