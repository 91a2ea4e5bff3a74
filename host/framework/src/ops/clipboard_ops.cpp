#include "ops/op_args.hpp"
#include "ops/page_groups.hpp"
#include "platform.hpp"

namespace framework::ops {

void register_clipboard_ops(OpTable& table) {
    table.add("clipboard", "write_text", [](Call call) {
        ArgReader args(call.args);
        auto text = args.required<std::string>("text");
        if (args.refused(call.responder)) return;
        platform::write_clipboard_text(*text);
        call.responder.resolve(nullptr);
    });
    table.add("clipboard", "read_text", [](Call call) {
        platform::read_clipboard_text([responder = std::move(call.responder)](std::optional<std::string> text) {
            responder.resolve(text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr));
        });
    });
}

}  // namespace framework::ops
