/*
 * Writes and reads plain text on the desktop's CLIPBOARD selection, on the main thread. A read is
 * asynchronous: its callback travels through GTK as a heap pointer that on_text takes back and
 * frees.
 */
#include <gtk/gtk.h>

#include "main_thread.hpp"
#include "platform.hpp"

namespace framework::platform {
namespace {

GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

using TextDone = std::function<void(std::optional<std::string>)>;

// The text is null when the clipboard holds none or could not be read; done then gets nullopt.
void on_text(GtkClipboard*, const gchar* text, gpointer data) {
    std::unique_ptr<TextDone> done(static_cast<TextDone*>(data));
    (*done)(text ? std::optional<std::string>(text) : std::nullopt);
}

}  // namespace

void write_clipboard_text(const std::string& text) {
    FRAMEWORK_ASSERT_MAIN_THREAD();
    // The length counts bytes, not characters: "é" in UTF-8 counts as 2.
    gtk_clipboard_set_text(clipboard(), text.c_str(), static_cast<gint>(text.size()));
}

void read_clipboard_text(std::function<void(std::optional<std::string>)> done) {
    FRAMEWORK_ASSERT_MAIN_THREAD();
    gtk_clipboard_request_text(clipboard(), on_text, new TextDone(std::move(done)));
}

}  // namespace framework::platform
