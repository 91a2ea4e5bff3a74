#include <framework/failure.hpp>
#include <framework/log_sink.hpp>

#include "access.hpp"
#include "app_core.hpp"
#include "main_thread.hpp"
#include "message_limits.hpp"

namespace framework::detail {
namespace {

using json = nlohmann::ordered_json;

std::string dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Written around the value's text: a wrapping object would copy the whole value first.
std::string answer_text(const Responder::Answer& answer) {
    if (answer) {
        return R"({"ok":true,"value":)" + dump(*answer) + '}';
    }
    return R"({"ok":false,"error":)" + dump(answer.error()) + '}';
}

// The answer may come from any thread; the page hears it on the main thread. The responder
// delivers once, so the reply moves out at its delivery.
Responder make_responder(std::string command, std::function<void(std::string)> reply) {
    return Responder(std::move(command), [reply = std::move(reply)](Responder::Answer answer) mutable {
        auto text = answer_text(answer);
        if (is_main_thread()) {
            reply(std::move(text));
        } else {
            platform::post_to_main([reply = std::move(reply), text = std::move(text)]() mutable { reply(std::move(text)); });
        }
    });
}

void serve(const std::shared_ptr<AppCore>& app, const std::shared_ptr<WindowCore>& window,
           std::string command, json args, Route route, Responder responder) {
    Window handle(window);
    AppHandle app_handle(app);
    if (route.kind == Route::Kind::host_command) {
        if (!app->on_invoke) {
            responder.reject(fmt::format("command {} not found", command));
            return;
        }
        Invoke call{std::move(command), std::move(args), handle, std::move(responder), app_handle};
        run_guarded([&] { app->on_invoke(std::move(call)); });
        return;
    }
    const auto* handler = app->ops.find(route.group, route.op);
    if (handler == nullptr) {
        responder.reject(fmt::format("operation {}|{} refused: no such operation", route.group, route.op));
        return;
    }
    ops::Call call{app_handle, handle, std::move(args), std::move(responder)};
    run_guarded([&] { (*handler)(std::move(call)); });
}

// Writes the counts of the periods that have ended, and comes again while pages are counted.
void write_counted_refusals(const std::weak_ptr<AppCore>& weak) {
    auto app = weak.lock();
    if (!app) {
        return;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(app->refusals.period()).count();
    for (const auto& counted : app->refusals.take_due(RefusalCounter::Clock::now())) {
        log(LogLevel::warn, "{}: {} more refusals within {} s", counted.page, counted.refusals, seconds);
    }
    app->refusals_due = app->refusals.counting();
    if (app->refusals_due) {
        platform::post_after(std::chrono::duration_cast<std::chrono::milliseconds>(app->refusals.period()),
                             [weak] { write_counted_refusals(weak); });
    }
}

std::string refusal_text(std::string_view reason) {
    return answer_text(std::unexpected(std::string(reason)));
}

// Writes what a page of window was refused; the first refusal of a page is written, those that
// follow within the counter's period only counted, and their number written after it.
void log_refusal(AppCore& app, const WindowCore& window, std::string_view reason) {
    auto page = fmt::format("window {}, page {}", window.label, window.committed_address);
    if (app.refusals.note(page, RefusalCounter::Clock::now())) {
        // The page first: a long reason, cut in the log, does not take it along.
        log(LogLevel::warn, "{}: {}", page, reason);
    } else if (!app.refusals_due) {
        app.refusals_due = true;
        platform::post_after(std::chrono::duration_cast<std::chrono::milliseconds>(app.refusals.period()),
                             [weak = app.self] { write_counted_refusals(weak); });
    }
}

struct PageCall {
    std::string command;
    json args;
};

// The interface writes every call as {"t":"<token>","cmd":<a JSON string>,"args":<JSON>}, in
// this order and no other form: the envelope is read as text, only the arguments as a document.
std::optional<PageCall> read_call(std::string_view text, std::string_view token) {
    auto take = [&text](std::string_view part) {
        if (!text.starts_with(part)) {
            return false;
        }
        text.remove_prefix(part.size());
        return true;
    };
    if (!take(R"({"t":")") || !take(token) || !take(R"(","cmd":)") || !text.starts_with('"')) {
        return std::nullopt;
    }
    // The name's closing quote; an escaped name is left to the JSON reader.
    std::size_t end = 1;
    bool escaped = false;
    for (; end < text.size() && text[end] != '"'; ++end) {
        if (text[end] == '\\') {
            escaped = true;
            ++end;
        }
    }
    if (end >= text.size()) {
        return std::nullopt;
    }
    PageCall call;
    if (escaped) {
        auto name = json::parse(text.substr(0, end + 1), nullptr, false);
        if (!name.is_string()) {
            return std::nullopt;
        }
        call.command = name.get<std::string>();
    } else {
        call.command = text.substr(1, end - 1);
    }
    text.remove_prefix(end + 1);
    if (!take(R"(,"args":)") || !text.ends_with('}')) {
        return std::nullopt;
    }
    text.remove_suffix(1);
    call.args = text == "{}" ? json::object() : json::parse(text, nullptr, false);
    if (call.args.is_discarded()) {
        return std::nullopt;
    }
    return call;
}

}  // namespace

void receive_page_message(const std::shared_ptr<WindowCore>& window, std::string_view text,
                          std::function<void(std::string)> reply) {
    auto app = window->app.lock();
    if (!app) {
        reply(refusal_text("call refused: the application is gone"));
        return;
    }
    if (auto over = message_over_limits(text)) {
        log_refusal(*app, *window, *over);
        reply(refusal_text(*over));
        return;
    }
    auto call = read_call(text, app->token);
    if (!call) {
        // Not sent by the injected interface: a frame or script that was not given it.
        reply(refusal_text("call refused: not sent by the application's interface"));
        return;
    }
    auto command = std::move(call->command);
    json args = std::move(call->args);
    auto responder = make_responder(command, std::move(reply));

    auto route = route_call(app->config, window->access, command);
    if (route.kind == Route::Kind::refused) {
        log_refusal(*app, *window, route.reason);
        responder.reject(route.reason);
        return;
    }
    auto run = [app, window, command = std::move(command), args = std::move(args), route = std::move(route),
                responder]() mutable {
        serve(app, window, std::move(command), std::move(args), std::move(route), std::move(responder));
    };
    serve_or_hold(*app, std::move(run));
}

bool navigation_allowed(WindowCore& window, std::string_view target) {
    auto app = window.app.lock();
    if (!app) {
        return true;
    }
    const auto& security = app->config.security;
    auto to = platform::parse_uri(target);
    auto from = platform::parse_uri(window.committed_address);
    const bool host_load = std::exchange(window.host_load, false);
    const bool to_assets = to.scheme == security.scheme;
    const bool from_assets = from.scheme == security.scheme && from.host == security.host;
    if (to_assets && !from_assets && !host_load) {
        log_refusal(*app, window, fmt::format("navigation to {} refused", target));
        return false;
    }
    return true;
}

void deliver_event(AppCore& app, std::optional<std::string_view> target, std::string_view event,
                   const nlohmann::ordered_json& payload, std::optional<std::string_view> source) {
    json message{{"event", event}, {"payload", payload}, {"windowLabel", source ? json(*source) : json(nullptr)}};
    auto script = fmt::format("window.__FRAMEWORK_DISPATCH__ && window.__FRAMEWORK_DISPATCH__({}, {});",
                              dump(json(app.token)), dump(message));
    std::vector<std::shared_ptr<WindowCore>> windows;
    {
        std::lock_guard lock(app.windows_mutex);
        windows = app.windows;
    }
    for (const auto& w : windows) {
        if (!w->native || (target && w->label != *target)) {
            continue;
        }
        if (w->access == PageAccess::none) {
            continue;  // events may carry what only the application's pages should see
        }
        w->native->evaluate_script(script);
    }
}

}  // namespace framework::detail
