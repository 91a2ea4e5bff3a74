#include <framework/failure.hpp>
#include <framework/log_sink.hpp>

#include "access.hpp"
#include "gtk/app_core.hpp"
#include "gtk/main_thread.hpp"

namespace framework::gtk {
namespace {

using json = nlohmann::ordered_json;

std::string dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string answer_text(const Responder::Answer& answer) {
    if (answer) {
        return dump(json{{"ok", true}, {"value", *answer}});
    }
    return dump(json{{"ok", false}, {"error", answer.error()}});
}

// The answer may come from any thread; the page hears it on the main thread.
Responder make_responder(std::string command, std::function<void(std::string)> reply) {
    auto shared_reply = std::make_shared<std::function<void(std::string)>>(std::move(reply));
    return Responder(std::move(command), [shared_reply](Responder::Answer answer) {
        auto text = answer_text(answer);
        if (is_main_thread()) {
            (*shared_reply)(std::move(text));
        } else {
            post_to_main([shared_reply, text = std::move(text)]() mutable { (*shared_reply)(std::move(text)); });
        }
    });
}

void serve(const std::shared_ptr<detail::AppCore>& app, const std::shared_ptr<detail::WindowCore>& window,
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

}  // namespace

void receive_page_message(const std::shared_ptr<detail::WindowCore>& window, std::string_view text,
                          std::function<void(std::string)> reply) {
    auto app = window->app.lock();
    json message = json::parse(text, nullptr, false);
    if (!app || !message.is_object() || !message.contains("t") || message["t"] != app->token ||
        !message.contains("cmd") || !message["cmd"].is_string()) {
        // Not sent by the injected interface: a frame or script that was not given it.
        reply(answer_text(std::unexpected(std::string("call refused: not sent by the application's interface"))));
        return;
    }
    auto command = message["cmd"].get<std::string>();
    json args = message.contains("args") ? std::move(message["args"]) : json::object();
    auto responder = make_responder(command, std::move(reply));

    auto access = page_access(app->config, window->label, window->committed_address);
    auto route = route_call(app->config, access, command);
    if (route.kind == Route::Kind::refused) {
        log(LogLevel::warn, "{} (window {}, page {})", route.reason, window->label, window->committed_address);
        responder.reject(route.reason);
        return;
    }
    auto run = [app, window, command = std::move(command), args = std::move(args), route = std::move(route),
                responder]() mutable {
        serve(app, window, std::move(command), std::move(args), std::move(route), std::move(responder));
    };
    if (app->serving) {
        run();
    } else {
        app->held_calls.emplace_back(std::move(run));
    }
}

void deliver_event(detail::AppCore& app, std::optional<std::string_view> target, std::string_view event,
                   const nlohmann::ordered_json& payload, std::optional<std::string_view> source) {
    json message{{"event", event}, {"payload", payload}, {"windowLabel", source ? json(*source) : json(nullptr)}};
    auto script = fmt::format("window.__FRAMEWORK_DISPATCH__ && window.__FRAMEWORK_DISPATCH__({}, {});",
                              dump(json(app.token)), dump(message));
    std::vector<std::shared_ptr<detail::WindowCore>> windows;
    {
        std::lock_guard lock(app.windows_mutex);
        windows = app.windows;
    }
    for (const auto& w : windows) {
        if (!w->alive || w->view == nullptr || (target && w->label != *target)) {
            continue;
        }
        if (page_access(app.config, w->label, w->committed_address) == PageAccess::none) {
            continue;  // events may carry what only the application's pages should see
        }
        webkit_web_view_evaluate_javascript(w->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
    }
}

}  // namespace framework::gtk
