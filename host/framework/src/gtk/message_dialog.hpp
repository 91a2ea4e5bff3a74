#pragma once
// The GTK message dialog behind questions, messages and the pages' dialog operations.

#include <gtk/gtk.h>

#include <functional>

#include "platform.hpp"

namespace framework::gtk {

// Main thread only. Shows the dialog, modal to owner alone (or to nothing), and returns at
// once; on_answer runs once on the main thread: true for OK or Yes, false for everything else,
// also when the dialog goes away unanswered.
void present_message_dialog(const platform::DialogSpec& spec, GtkWindow* owner, std::function<void(bool)> on_answer);

// Makes dialog modal to owner only: the rest of the program stays usable. Without an owner the
// dialog blocks nothing. Main thread only.
void attach_to_owner(GtkWindow* dialog, GtkWindow* owner);

}  // namespace framework::gtk
