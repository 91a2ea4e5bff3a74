#include <framework/application.hpp>

#include <algorithm>
#include <cstdio>
#include <random>
#include <thread>

#include <framework/failure.hpp>
#include <framework/log_sink.hpp>
#include <framework/paths.hpp>
#include <framework/updater.hpp>

#include "app_core.hpp"
#include "main_thread.hpp"

namespace framework {

struct Builder::Parts {
    SetupHook setup;
    std::map<std::type_index, std::shared_ptr<void>> states;
    MenuEventHandler on_menu;
    WindowEventHandler on_window;
    InvokeHandler on_invoke;
    std::optional<TrayMenu> tray;
    TrayEventHandler on_tray;
};

namespace {

std::string random_token() {
    std::random_device device;
    std::string token;
    for (int i = 0; i < 4; ++i) {
        token += fmt::format("{:08x}", device());
    }
    return token;
}

void create_tray(detail::AppCore& app, const std::optional<TrayMenu>& menu, std::span<const unsigned char> icon) {
    if (!app.config.tray && !menu) {
        return;
    }
    bool menu_on_left = app.config.tray ? app.config.tray->menu_on_left_click : true;
    std::weak_ptr<detail::AppCore> weak = app.self;
    app.tray = app.backend->create_tray(icon, menu.value_or(TrayMenu{}), menu_on_left, [weak](const TrayEvent& event) {
        auto a = weak.lock();
        if (a && a->on_tray) {
            detail::serve_or_hold(*a, [a, event] {
                AppHandle handle(a);
                run_guarded([&] { a->on_tray(handle, event); });
            });
        }
    });
}

// The loop takes no more work first: whoever waits for it hears so, rather than waiting while
// the exit handler runs.
[[noreturn]] void end_process(detail::AppCore& app, int code) {
    platform::stop_accepting_posts();
    if (app.on_run) {
        AppHandle handle(app.self.lock());
        run_guarded([&] { app.on_run(handle, Exit{}); });
    }
    std::fflush(nullptr);
    std::exit(code);
}

}  // namespace

Builder::Builder() : parts_(std::make_unique<Parts>()) {}
Builder::~Builder() = default;
Builder::Builder(Builder&&) noexcept = default;
Builder& Builder::operator=(Builder&&) noexcept = default;

Builder& Builder::setup(SetupHook hook) {
    parts_->setup = std::move(hook);
    return *this;
}
Builder& Builder::manage_any(std::type_index type, std::shared_ptr<void> value) {
    parts_->states[type] = std::move(value);
    return *this;
}
Builder& Builder::on_menu_event(MenuEventHandler handler) {
    parts_->on_menu = std::move(handler);
    return *this;
}
Builder& Builder::on_window_event(WindowEventHandler handler) {
    parts_->on_window = std::move(handler);
    return *this;
}
Builder& Builder::invoke_handler(InvokeHandler handler) {
    parts_->on_invoke = std::move(handler);
    return *this;
}
Builder& Builder::tray(TrayMenu menu) {
    parts_->tray = std::move(menu);
    return *this;
}
Builder& Builder::on_tray_event(TrayEventHandler handler) {
    parts_->on_tray = std::move(handler);
    return *this;
}

std::expected<App, Error> Builder::build(Context context) {
    if (!is_main_thread()) {
        return std::unexpected(Error{"the application must be built on the main thread"});
    }
    auto core = std::make_shared<detail::AppCore>();
    core->self = core;
    core->config = std::move(context.config);
    core->assets = context.assets;
    core->window_icon = context.window_icon;
    core->states = std::move(parts_->states);
    core->on_menu = std::move(parts_->on_menu);
    core->on_window = std::move(parts_->on_window);
    core->on_invoke = std::move(parts_->on_invoke);
    core->on_tray = std::move(parts_->on_tray);
    core->token = random_token();
    core->page_event_listeners.emplace_back(updater_page_event);
    detail::register_event_ops(core->ops);
    ops::register_window_ops(core->ops);
    ops::register_page_ops(core->ops);

    auto backend = platform::start(*core);
    if (!backend) {
        return std::unexpected(backend.error());
    }
    core->backend = std::move(*backend);

    AppHandle handle(core);
    std::vector<Window> shown;
    for (const auto& w : core->config.windows) {
        auto builder = handle.window_builder(w.label, w.url);
        builder.inner_size(w.width, w.height)
            .center(w.center)
            .decorations(w.decorations)
            .resizable(w.resizable)
            .skip_taskbar(w.skip_taskbar)
            .always_on_top(w.always_on_top)
            .visible(w.visible)
            .focused(w.focus)
            .minimizable(w.minimizable)
            .maximizable(w.maximizable);
        if (w.title) {
            builder.title(*w.title);
        }
        if (w.background_color) {
            builder.background_color(*w.background_color);
        }
        auto built = builder.build();
        if (!built) {
            return std::unexpected(Error{fmt::format("window {}: {}", w.label, built.error())});
        }
        if (w.visible) {
            shown.push_back(*built);
        }
    }
    // The configured windows reach the screen before the tray and the set-up hook are made,
    // whose work would keep them off it. A desktop that never draws one holds them only so long.
    platform::run_loop_until(
        [&] {
            return std::ranges::all_of(shown, [](const Window& w) { return !w.core()->native || w.core()->native->drawn(); });
        },
        std::chrono::seconds(2));
    create_tray(*core, parts_->tray, context.tray_icon);

    App app(handle);
    if (parts_->setup) {
        std::expected<void, Error> outcome;
        run_guarded([&] { outcome = parts_->setup(app); });
        if (!outcome) {
            return std::unexpected(Error{fmt::format("set-up failed: {}", outcome.error())});
        }
    }
    core->serving = true;
    for (auto& call : std::exchange(core->held_calls, {})) {
        platform::defer_to_main(std::move(call));
    }
    return app;
}

void detail::serve_or_hold(AppCore& app, std::function<void()> fn) {
    if (app.serving) {
        fn();
    } else {
        app.held_calls.push_back(std::move(fn));
    }
}

void App::run(RunEventHandler on_event) {
    FRAMEWORK_ASSERT_MAIN_THREAD();
    auto& core = *handle_.core();
    core.on_run = std::move(on_event);
    core.running = true;
    if (core.on_run) {
        run_guarded([&] { core.on_run(handle_, Ready{}); });
    }
    platform::run_loop();
    end_process(core, 0);
}

AppHandle::AppHandle(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}

std::optional<Window> AppHandle::get_window(std::string_view label) const {
    if (auto w = detail::find_window(*core_, label)) {
        return Window(w);
    }
    return std::nullopt;
}

std::vector<Window> AppHandle::windows() const {
    std::lock_guard lock(core_->windows_mutex);
    std::vector<Window> list;
    for (const auto& w : core_->windows) {
        if (w->alive) {
            list.emplace_back(w);
        }
    }
    return list;
}

void* AppHandle::state_of(std::type_index type) const {
    auto it = core_->states.find(type);
    if (it == core_->states.end()) {
        fail(fmt::format("no state of type {} is managed", type.name()));
    }
    return it->second.get();
}

const AppConfig& AppHandle::config() const { return core_->config; }

namespace {

std::expected<void, Error> post_event(const std::shared_ptr<detail::AppCore>& core,
                                      std::optional<std::string> target, std::string event,
                                      nlohmann::ordered_json payload) {
    auto deliver = [core, target = std::move(target), event = std::move(event), payload = std::move(payload)] {
        detail::deliver_event(*core, target, event, payload, std::nullopt);
    };
    if (!platform::post_to_main(std::move(deliver))) {
        return std::unexpected(Error{"the event loop no longer runs", ErrorKind::loop_ended});
    }
    return {};
}

}  // namespace

std::expected<void, Error> AppHandle::emit_to(std::string_view label, std::string_view event,
                                              const nlohmann::ordered_json& payload) const {
    return post_event(core_, std::string(label), std::string(event), payload);
}

std::expected<void, Error> AppHandle::emit_all(std::string_view event, const nlohmann::ordered_json& payload) const {
    return post_event(core_, std::nullopt, std::string(event), payload);
}

std::expected<std::filesystem::path, Error> AppHandle::app_config_dir() const {
    auto dir = roaming_data_dir();
    if (!dir) {
        return std::unexpected(dir.error());
    }
    return *dir / core_->config.identifier;
}

std::expected<std::filesystem::path, Error> AppHandle::app_local_data_dir() const {
    auto dir = local_data_dir();
    if (!dir) {
        return std::unexpected(dir.error());
    }
    return *dir / core_->config.identifier;
}

void AppHandle::exit(int code) const {
    if (is_main_thread()) {
        end_process(*core_, code);
    }
    auto core = core_;
    if (platform::post_to_main([core, code] { end_process(*core, code); })) {
        // The main thread ends the process; this thread only waits for it.
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
    }
    std::fflush(nullptr);
    std::_Exit(code);
}

WindowBuilder AppHandle::window_builder(std::string label, std::string url) const {
    return WindowBuilder(core_, std::move(label), std::move(url));
}

}  // namespace framework
