/*
 * Carries calls from a page to the host and events from the host to the pages. A message passes
 * the size limits, the token check and the routing before serve hands it to the application's
 * invoke handler or to a registered operation; the answer goes back as JSON on the main thread.
 * Calls that arrive before the application is serving are held in its queue. Refusals are logged
 * through a counter, so that a page repeating them does not flood the log. The shared state sits
 * in AppCore, which callbacks hold weakly or lock for as long as they need it.
 */
#include <framework/failure.hpp>
#include <framework/log_sink.hpp>

#include "access.hpp"
#include "gtk/app_core.hpp"
#include "gtk/main_thread.hpp"
#include "message_limits.hpp"

namespace framework::gtk {
namespace {

using json = nlohmann::ordered_json;

// Writes compact JSON. The replace handler puts U+FFFD in place of invalid UTF-8, where the
// default handler would throw, for example on a file name in another encoding.
std::string dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A success reads {"ok":true,"value":...} and a failure {"ok":false,"error":...}; the page tells
// them apart by ok.
std::string answer_text(const Responder::Answer& answer) {
    if (answer) {
        return dump(json{{"ok", true}, {"value", *answer}});
    }
    return dump(json{{"ok", false}, {"error", answer.error()}});
}

// The answer may come from any thread; the page hears it on the main thread.
Responder make_responder(std::string command, std::function<void(std::string)> reply) {
    // Shared because the answer callback is a copyable std::function and the posted closure needs
    // the reply too, possibly after the responder is gone.
    auto shared_reply = std::make_shared<std::function<void(std::string)>>(std::move(reply));
    return Responder(std::move(command), [shared_reply](Responder::Answer answer) {
        auto text = answer_text(answer);
        if (is_main_thread()) {
            (*shared_reply)(std::move(text));
        } else {
            // Once the loop has stopped accepting work the post is refused and the reply is
            // dropped unrun.
            post_to_main([shared_reply, text = std::move(text)]() mutable { (*shared_reply)(std::move(text)); });
        }
    });
}

// Expects a route that was not refused; receive_page_message answers those itself. The responder
// moves into the call, so from then on the handler has to answer, now or later.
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
    // The routing can let a name through that no one registered, so the lookup may still come back
    // empty.
    const auto* handler = app->ops.find(route.group, route.op);
    if (handler == nullptr) {
        responder.reject(fmt::format("operation {}|{} refused: no such operation", route.group, route.op));
        return;
    }
    ops::Call call{app_handle, handle, std::move(args), std::move(responder)};
    run_guarded([&] { (*handler)(std::move(call)); });
}

// Timer callback that logs the refusals counted since the last report. It holds the application
// weakly, so a running timer does not keep it alive, and it ends itself when the application is
// gone or nothing is being counted any more.
gboolean write_counted_refusals(gpointer data) {
    auto app = static_cast<std::weak_ptr<detail::AppCore>*>(data)->lock();
    if (!app) {
        return G_SOURCE_REMOVE;
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(app->refusals.period()).count();
    for (const auto& counted : app->refusals.take_due(RefusalCounter::Clock::now())) {
        log(LogLevel::warn, "{}: {} more refusals within {} s", counted.page, counted.refusals, seconds);
    }
    if (app->refusals.counting()) {
        return G_SOURCE_CONTINUE;
    }
    // Zero marks the timer as stopped; without it log_refusal would not start another one.
    app->refusal_timer = 0;
    return G_SOURCE_REMOVE;
}

std::string refusal_text(std::string_view reason) {
    return answer_text(std::unexpected(std::string(reason)));
}

}  // namespace

// The counter decides by window and page whether this refusal is logged at once. If not, it is
// merely counted, and a timer is started, unless one is running, to report the number later.
void log_refusal(detail::AppCore& app, const detail::WindowCore& window, std::string_view reason) {
    auto page = fmt::format("window {}, page {}", window.label, window.committed_address);
    if (app.refusals.note(page, RefusalCounter::Clock::now())) {
        // The page first: a long reason, cut in the log, does not take it along.
        log(LogLevel::warn, "{}: {}", page, reason);
    } else if (app.refusal_timer == 0) {
        const auto period = std::chrono::duration_cast<std::chrono::milliseconds>(app.refusals.period());
        app.refusal_timer = g_timeout_add_full(
            G_PRIORITY_DEFAULT, static_cast<guint>(period.count()), write_counted_refusals,
            new std::weak_ptr<detail::AppCore>(app.self),
            [](gpointer data) { delete static_cast<std::weak_ptr<detail::AppCore>*>(data); });
    }
}

// The checks run from cheap to costly: limits on the raw text first, so that an oversized message
// is never parsed. Each path that stops early still answers, so the page is not left waiting.
void receive_page_message(const std::shared_ptr<detail::WindowCore>& window, std::string_view text,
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
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and so falls into the refusal below.
    json message = json::parse(text, nullptr, false);
    if (!message.is_object() || !message.contains("t") || message["t"] != app->token || !message.contains("cmd") ||
        !message["cmd"].is_string()) {
        // Not sent by the injected interface: a frame or script that was not given it.
        reply(refusal_text("call refused: not sent by the application's interface"));
        return;
    }
    auto command = message["cmd"].get<std::string>();
    json args = message.contains("args") ? std::move(message["args"]) : json::object();
    // The command is copied here because the closure below moves it away.
    auto responder = make_responder(command, std::move(reply));

    // Access follows the address the window has committed, not anything the message claims about
    // itself.
    auto access = page_access(app->config, window->label, window->committed_address);
    auto route = route_call(app->config, access, command);
    if (route.kind == Route::Kind::refused) {
        log_refusal(*app, *window, route.reason);
        responder.reject(route.reason);
        return;
    }
    // The closure owns all it needs, since it may run long after this function returns. It moves
    // its captures out, so it can run just once.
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

// Without a target the event goes to every window that passes the checks below; with the target
// "main" it goes to the window of that label. Without a source the page sees a null windowLabel.
void deliver_event(detail::AppCore& app, std::optional<std::string_view> target, std::string_view event,
                   const nlohmann::ordered_json& payload, std::optional<std::string_view> source) {
    json message{{"event", event}, {"payload", payload}, {"windowLabel", source ? json(*source) : json(nullptr)}};
    // Event and payload are embedded as JSON, which quotes them, so their text cannot break out of
    // the script. The && makes the script do nothing in a page that has no dispatch function.
    auto script = fmt::format("window.__FRAMEWORK_DISPATCH__ && window.__FRAMEWORK_DISPATCH__({}, {});",
                              dump(json(app.token)), dump(message));
    // The list is copied so that the lock is not held during the WebKit calls; the shared pointers
    // keep the windows' cores alive meanwhile.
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
