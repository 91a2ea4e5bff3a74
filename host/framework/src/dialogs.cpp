/*
 * Shows messages and questions as dialogs, either leaving the caller free or holding it until the
 * answer is there. The free forms wait on a detached thread; the blocking form chooses by the
 * calling thread, since the main thread has to keep its loop turning for the dialog while it
 * waits.
 */
#include <framework/dialog.hpp>
#include <framework/failure.hpp>

#include <thread>

#include "main_thread.hpp"

namespace framework {
namespace {

platform::DialogSpec spec_of(const Question& question) {
    return {question.title, question.text, platform::DialogKind::info, question.buttons, {}, {}, question.owner};
}

// Waits on a thread of its own; a dialog the loop cannot show answers false.
bool wait_for_answer(const platform::DialogSpec& spec) {
    return await_on_main<bool>([spec](std::function<void(bool)> answer) {
               platform::present_dialog(spec, std::move(answer));
           })
        .value_or(false);
}

bool answer_on_main_thread(const platform::DialogSpec& spec) {
    bool result = false;
    platform::run_nested_loop([&](std::function<void()> stop) {
        // result is written before stop is called, so it is settled when the nested loop returns.
        platform::present_dialog(spec, [&result, stop = std::move(stop)](bool value) {
            result = value;
            stop();
        });
    });
    return result;
}

}  // namespace

void show_message(Question question) {
    std::thread([spec = spec_of(question)] { wait_for_answer(spec); }).detach();
}

void ask(Question question, std::function<void(bool answer)> body) {
    std::thread([spec = spec_of(question), body = std::move(body)] {
        const bool answer = wait_for_answer(spec);
        // body runs on the waiting thread, not the main one; an exception leaving that thread
        // unguarded would terminate the process.
        run_guarded([&] { body(answer); });
    }).detach();
}

bool ask_blocking(Question question) {
    const auto spec = spec_of(question);
    return is_main_thread() ? answer_on_main_thread(spec) : wait_for_answer(spec);
}

}  // namespace framework
