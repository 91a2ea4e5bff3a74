#include "app_core.hpp"
#include "ops/op_args.hpp"

namespace framework::detail {
namespace {

void emit(ops::Call call, bool to_label) {
    ops::ArgReader args(call.args);
    auto event = args.optional<std::string>("event");
    auto label = args.optional<std::string>("label");
    auto payload = args.optional<nlohmann::ordered_json>("payload").value_or(nullptr);
    if (!event || (to_label && !label)) {
        call.responder.reject(to_label ? "emit_to needs the texts label and event" : "emit needs the text event");
        return;
    }
    auto target = to_label ? std::optional<std::string_view>(*label) : std::nullopt;
    auto& app = *call.app.core();
    deliver_event(app, target, *event, payload, call.window.label());
    if (!to_label) {
        for (const auto& listener : app.page_event_listeners) listener(call.app, *event);
    }
    call.responder.resolve(nullptr);
}

}  // namespace

void register_event_ops(ops::OpTable& table) {
    table.add("event", "emit", [](ops::Call call) { emit(std::move(call), false); });
    table.add("event", "emit_to", [](ops::Call call) { emit(std::move(call), true); });
    // Listening is kept by the page itself; the host only delivers.
    table.add("event", "listen", [](ops::Call call) { call.responder.resolve(nullptr); });
    table.add("event", "unlisten", [](ops::Call call) { call.responder.resolve(nullptr); });
}

}  // namespace framework::detail
