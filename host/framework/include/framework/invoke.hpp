#pragma once
// A command sent by a page, and the one-shot means to answer it.

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include <framework/app_handle.hpp>
#include <framework/window.hpp>

namespace framework {

// Answers a call exactly once, from any thread. Copies share one answer; when the last copy
// goes away unanswered the call is rejected with a text that names the command.
class Responder {
public:
    using Answer = std::expected<nlohmann::ordered_json, std::string>;

    Responder(std::string command, std::function<void(Answer)> deliver);

    void resolve(nlohmann::ordered_json value) const;
    void reject(std::string message) const;
    bool answered() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

struct Invoke {
    std::string command;
    nlohmann::ordered_json args;
    Window window;
    Responder responder;
    AppHandle app;
};

}  // namespace framework
