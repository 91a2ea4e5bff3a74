#include <framework/app_handle.hpp>

#include "ops/op_args.hpp"
#include "ops/op_table.hpp"

namespace framework::ops {
namespace {

using json = nlohmann::ordered_json;

// The window named by args.label, the caller's own window when no label is given.
std::expected<Window, Error> target_window(const Call& call) {
    ArgReader args(call.args);
    auto label = args.optional<std::string>("label");
    if (args.error()) {
        return std::unexpected(*args.error());
    }
    if (!label) {
        return call.window;
    }
    if (auto window = call.app.get_window(*label)) {
        return *window;
    }
    return std::unexpected(Error{fmt::format("window {} not found", *label)});
}

template <typename T>
void answer(const Call& call, const std::expected<T, Error>& outcome) {
    if (!outcome) {
        call.responder.reject(outcome.error().message);
    } else if constexpr (std::is_void_v<T>) {
        call.responder.resolve(nullptr);
    } else if constexpr (std::is_same_v<T, Size>) {
        call.responder.resolve(json{{"width", outcome->width}, {"height", outcome->height}});
    } else {
        call.responder.resolve(*outcome);
    }
}

template <auto Request>
Handler on_window() {
    return [](Call call) {
        auto window = target_window(call);
        if (!window) {
            call.responder.reject(window.error().message);
            return;
        }
        answer(call, ((*window).*Request)());
    };
}

void create(const Call& call) {
    ArgReader options(call.args);
    auto label = options.optional<std::string>("label");
    if (options.error() || !label || label->empty()) {
        call.responder.reject(options.error().value_or(Error{"window create needs a label"}).message);
        return;
    }
    auto builder = call.app.window_builder(*label, options.optional<std::string>("url").value_or("./index.html"));
    if (auto title = options.optional<std::string>("title")) {
        builder.title(*title);
    }
    auto width = options.optional<double>("width");
    auto height = options.optional<double>("height");
    if (width || height) {
        builder.inner_size(width.value_or(800), height.value_or(600));
    }
    auto min_width = options.optional<double>("minWidth");
    auto min_height = options.optional<double>("minHeight");
    if (min_width || min_height) {
        builder.min_inner_size(min_width.value_or(0), min_height.value_or(0));
    }
    struct Flag {
        const char* key;
        WindowBuilder& (WindowBuilder::*set)(bool);
    };
    for (auto [key, set] : {Flag{"resizable", &WindowBuilder::resizable}, Flag{"visible", &WindowBuilder::visible},
                            Flag{"decorations", &WindowBuilder::decorations},
                            Flag{"skipTaskbar", &WindowBuilder::skip_taskbar},
                            Flag{"alwaysOnTop", &WindowBuilder::always_on_top}, Flag{"focus", &WindowBuilder::focused},
                            Flag{"maximized", &WindowBuilder::maximized}, Flag{"center", &WindowBuilder::center},
                            Flag{"minimizable", &WindowBuilder::minimizable},
                            Flag{"maximizable", &WindowBuilder::maximizable}}) {
        if (auto on = options.optional<bool>(key)) {
            (builder.*set)(*on);
        }
    }
    if (options.refused(call.responder)) {
        return;
    }
    auto built = builder.build();
    if (!built) {
        call.responder.reject(built.error().message);
        return;
    }
    call.responder.resolve(nullptr);
}

void exists(const Call& call) {
    ArgReader args(call.args);
    auto label = args.optional<std::string>("label");
    if (args.refused(call.responder)) {
        return;
    }
    call.responder.resolve(label && call.app.get_window(*label).has_value());
}

}  // namespace

void register_window_ops(OpTable& table) {
    table.add("window", "create", create);
    table.add("window", "exists", exists);
    table.add("window", "get", exists);
    table.add("window", "show", on_window<&Window::show>());
    table.add("window", "hide", on_window<&Window::hide>());
    table.add("window", "unminimize", on_window<&Window::unminimize>());
    table.add("window", "minimize", on_window<&Window::minimize>());
    table.add("window", "maximize", on_window<&Window::maximize>());
    table.add("window", "unmaximize", on_window<&Window::unmaximize>());
    table.add("window", "toggle_maximize", on_window<&Window::toggle_maximize>());
    table.add("window", "set_focus", on_window<&Window::set_focus>());
    table.add("window", "close", on_window<&Window::close>());
    table.add("window", "start_dragging", on_window<&Window::start_dragging>());
    table.add("window", "is_visible", on_window<&Window::is_visible>());
    table.add("window", "is_maximized", on_window<&Window::is_maximized>());
    table.add("window", "inner_size", on_window<&Window::inner_size>());
}

}  // namespace framework::ops
