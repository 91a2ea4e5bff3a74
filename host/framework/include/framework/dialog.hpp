#pragma once
// Message dialogs and questions. Each is shown on a thread of its own; the dialog itself
// runs on the main loop, modal to its owner.

#include <framework/window.hpp>

#include <functional>
#include <optional>
#include <string>

namespace framework {

enum class Buttons { ok, ok_cancel, yes_no };

struct Question {
    std::string title;
    std::string text;
    Buttons buttons = Buttons::ok;
    std::optional<Window> owner;
};

// Shows the message and returns at once; nobody waits for it. Any thread.
void show_message(Question question);

// Returns at once; body runs on the question's own thread with the answer, which is true only
// for OK or Yes. Escape, closing the dialog and a dialog that cannot be shown answer false.
// Any thread.
void ask(Question question, std::function<void(bool answer)> body);

// Waits for the answer; meant for tasks. On the main thread it runs the loop meanwhile.
bool ask_blocking(Question question);

}  // namespace framework
