#include "gtk/message_dialog.hpp"
#include "gtk/native.hpp"
#include "ops/op_args.hpp"
#include "ops/page_groups.hpp"

namespace framework::ops {

namespace {

std::expected<gtk::DialogKind, std::string> kind_of(const std::optional<std::string>& name) {
    if (!name || *name == "info") return gtk::DialogKind::info;
    if (*name == "warning") return gtk::DialogKind::warning;
    if (*name == "error") return gtk::DialogKind::error;
    return std::unexpected(fmt::format("unknown dialog kind `{}`", *name));
}

std::expected<gtk::DialogSpec, std::string> spec_of(const Call& call, Buttons buttons) {
    auto message = required_arg<std::string>(call.args, "message");
    auto title = optional_arg<std::string>(call.args, "title");
    auto kind_name = optional_arg<std::string>(call.args, "kind");
    auto ok_label = optional_arg<std::string>(call.args, "okLabel");
    auto cancel_label = optional_arg<std::string>(call.args, "cancelLabel");
    if (!message) return std::unexpected(message.error());
    if (!title) return std::unexpected(title.error());
    if (!kind_name) return std::unexpected(kind_name.error());
    if (!ok_label) return std::unexpected(ok_label.error());
    if (!cancel_label) return std::unexpected(cancel_label.error());
    auto kind = kind_of(*kind_name);
    if (!kind) return std::unexpected(kind.error());
    return gtk::DialogSpec{title->value_or(call.app.config().product_name),
                           *message,
                           *kind,
                           buttons,
                           *ok_label,
                           *cancel_label,
                           gtk::native_window(call.window)};
}

void add_message_dialog(OpTable& table, std::string op, Buttons buttons) {
    table.add("dialog", std::move(op), [buttons](Call call) {
        auto spec = spec_of(call, buttons);
        if (!spec) return call.responder.reject(spec.error());
        gtk::present_message_dialog(*spec, [responder = std::move(call.responder), buttons](bool answer) {
            responder.resolve(buttons == Buttons::ok ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(answer));
        });
    });
}

}  // namespace

void register_dialog_ops(OpTable& table) {
    add_message_dialog(table, "message", Buttons::ok);
    add_message_dialog(table, "ask", Buttons::yes_no);
    add_message_dialog(table, "confirm", Buttons::ok_cancel);
    register_file_dialog_ops(table);
}

}  // namespace framework::ops
