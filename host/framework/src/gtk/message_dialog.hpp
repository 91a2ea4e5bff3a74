#pragma once
// The GTK message dialog behind questions, messages and the pages' dialog operations.

#include <framework/dialog.hpp>

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

namespace framework::gtk {

enum class DialogKind { info, warning, error };

struct DialogSpec {
    std::string title;
    std::string text;
    DialogKind kind = DialogKind::info;
    Buttons buttons = Buttons::ok;
    // Set: replaces the system's caption of the accepting or declining button.
    std::optional<std::string> ok_label;
    std::optional<std::string> cancel_label;
    GtkWindow* owner = nullptr;
};

// Main thread only. Shows the dialog, modal to its owner alone, and returns at once; on_answer
// runs once on the main thread: true for OK or Yes, false for everything else, also when the
// dialog goes away unanswered.
void present_message_dialog(const DialogSpec& spec, std::function<void(bool)> on_answer);

// Makes dialog modal to owner only: the rest of the program stays usable. Without an owner the
// dialog blocks nothing. Main thread only.
void attach_to_owner(GtkWindow* dialog, GtkWindow* owner);

}  // namespace framework::gtk
