#include "ops/op_args.hpp"
#include "ops/page_groups.hpp"

#include <gtk/gtk.h>

namespace framework::ops {

namespace {

GtkClipboard* clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

void on_text(GtkClipboard*, const gchar* text, gpointer data) {
    auto* responder = static_cast<Responder*>(data);
    responder->resolve(text ? nlohmann::ordered_json(text) : nlohmann::ordered_json(nullptr));
    delete responder;
}

}  // namespace

void register_clipboard_ops(OpTable& table) {
    table.add("clipboard", "write_text", [](Call call) {
        ArgReader args(call.args);
        auto text = args.required<std::string>("text");
        if (args.refused(call.responder)) return;
        gtk_clipboard_set_text(clipboard(), text->c_str(), static_cast<gint>(text->size()));
        call.responder.resolve(nullptr);
    });
    table.add("clipboard", "read_text", [](Call call) {
        gtk_clipboard_request_text(clipboard(), on_text, new Responder(std::move(call.responder)));
    });
}

}  // namespace framework::ops
