#include "app/system_tray.hpp"

#include <cstdio>

#include <fmt/format.h>

#include <framework/failure.hpp>

#include "app/questions.hpp"
#include "base/untrusted_text.hpp"
#include "logging/log.hpp"

namespace kelmo::app::system_tray {

namespace {

// Inside the running loop these requests cannot fail; if one does, the program stops.
void must(std::expected<void, framework::Error> done, std::string_view what, const framework::Window& window) {
    if (!done) {
        framework::fail(fmt::format("{} window {}: {}", what, window.label(), done.error()));
    }
}

void bring_back(const framework::AppHandle& app) {
    if (auto main = app.get_window("main")) {
        must(main->show(), "show", *main);
        must(main->unminimize(), "unminimize", *main);
        must(main->set_focus(), "focus", *main);
    }
}

// Lost when no console is attached, as usual for this program.
void say(const char* line) {
    std::fputs(line, stdout);
    std::fflush(stdout);
}

void on_click(const framework::AppHandle& app, framework::TrayClick::Kind kind) {
    switch (kind) {
        case framework::TrayClick::Kind::left: say("system tray received a left click\n"); break;
        case framework::TrayClick::Kind::right: say("system tray received a right click\n"); break;
        case framework::TrayClick::Kind::double_:
            say("system tray received a double click\n");
            bring_back(app);
            break;
    }
}

void on_item(const framework::AppHandle& app, const std::string& id) {
    if (id == "show") {
        bring_back(app);
    } else if (id == "hide") {
        if (auto main = app.get_window("main")) {
            must(main->hide(), "hide", *main);
        }
    } else if (id == "quit") {
        // Asked whatever the close setting holds, owned by "main" also while it is hidden.
        questions::ask_quit(app.get_window("main"));
    }
}

}  // namespace

framework::TrayMenu tray_menu() {
    return {{
        framework::TrayItem{"hide", "隐藏"},
        framework::TrayItem{"show", "显示"},
        framework::TraySeparator{},
        framework::TraySeparator{},
        framework::TrayItem{"quit", "退出"},
    }};
}

void tray_event_handler(framework::AppHandle& app, const framework::TrayEvent& event) {
    if (const auto* click = std::get_if<framework::TrayClick>(&event)) {
        on_click(app, click->kind);
    } else {
        on_item(app, std::get<framework::TrayMenuClick>(event).id);
    }
}

void on_window_close(framework::Window& window, framework::WindowEvent& event) {
    auto* request = std::get_if<framework::CloseRequested>(&event);
    if (request == nullptr) {
        return;
    }
    log::debug("kelmo", "to close window: {}", base::loggable(window.label()));
    if (window.label() == "main") {
        questions::apply_close_rule(window);
    } else {
        must(window.close(), "close", window);
    }
    // A window closes only by the framework's close above, or the process ends on the question.
    request->prevent_close();
}

}  // namespace kelmo::app::system_tray
