#include <framework/invoke.hpp>

#include <atomic>

#include <fmt/format.h>

namespace framework {

struct Responder::State {
    std::string command;
    std::function<void(Answer)> deliver;
    std::atomic<bool> answered{false};

    void answer(Answer a) {
        if (answered.exchange(true)) {
            return;
        }
        try {
            deliver(std::move(a));
        } catch (...) {
            // delivery failing (the loop gone) leaves nobody to tell
        }
    }

    ~State() {
        if (!answered.load()) {
            answer(std::unexpected(fmt::format("command {} ended without an answer", command)));
        }
    }
};

Responder::Responder(std::string command, std::function<void(Answer)> deliver)
    : state_(std::make_shared<State>()) {
    state_->command = std::move(command);
    state_->deliver = std::move(deliver);
}

void Responder::resolve(nlohmann::ordered_json value) const { state_->answer(std::move(value)); }

void Responder::reject(std::string message) const { state_->answer(std::unexpected(std::move(message))); }

bool Responder::answered() const { return state_->answered.load(); }

}  // namespace framework
