/*
 * Fills the operation table with the event operations a page can call. Emitting checks the
 * arguments, hands the event to the windows through deliver_event and then answers the caller;
 * both emit variants share one function and differ in whether a label picks the target window. The
 * command channel's serve finds operations by the same pair of group and operation name.
 */
#include "gtk/app_core.hpp"

#include <framework/updater.hpp>

namespace framework::gtk {
namespace {

// An absent key and a value of another type both give nullopt. The contains check must come first:
// reading a missing key from a const json object is undefined.
std::optional<std::string> text_arg(const nlohmann::ordered_json& args, const char* key) {
    if (!args.is_object() || !args.contains(key) || !args[key].is_string()) {
        return std::nullopt;
    }
    return args[key].get<std::string>();
}

// A missing payload becomes JSON null, so {"event": "saved"} is delivered with a null payload
// rather than rejected.
nlohmann::ordered_json payload_arg(const nlohmann::ordered_json& args) {
    return args.is_object() && args.contains("payload") ? args["payload"] : nlohmann::ordered_json(nullptr);
}

void emit(ops::Call call, bool to_label) {
    auto event = text_arg(call.args, "event");
    auto label = text_arg(call.args, "label");
    if (!event || (to_label && !label)) {
        call.responder.reject(to_label ? "emit_to needs the texts label and event" : "emit needs the text event");
        return;
    }
    // The target views the text in label, which lives until this function returns.
    auto target = to_label ? std::optional<std::string_view>(*label) : std::nullopt;
    deliver_event(*call.app.core(), target, *event, payload_arg(call.args), call.window.label());
    // The updater hears broadcasts and not events addressed to a single window.
    if (!to_label) updater_page_event(call.app, *event);
    call.responder.resolve(nullptr);
}

}  // namespace

void register_builtin_ops(ops::OpTable& table) {
    table.add("event", "emit", [](ops::Call call) { emit(std::move(call), false); });
    table.add("event", "emit_to", [](ops::Call call) { emit(std::move(call), true); });
    // Listening is kept by the page itself; the host only delivers.
    table.add("event", "listen", [](ops::Call call) { call.responder.resolve(nullptr); });
    table.add("event", "unlisten", [](ops::Call call) { call.responder.resolve(nullptr); });
}

}  // namespace framework::gtk
