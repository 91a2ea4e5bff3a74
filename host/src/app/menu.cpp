/*
 * Builds the main window's menu and turns clicks on its items into actions. window_menu gives each
 * item an id, and menu_event_handler compares the clicked id with the same strings, so a renamed
 * id must change in both. Restart and clearing ask first and act in a callback; about and feedback
 * become events for the main window's page. The update mode is kept both in the settings and in
 * two check marks, which switch_update_mode changes together.
 */
#include "app/menu.hpp"

#include <mutex>

#include <fmt/format.h>

#include <framework/app_handle.hpp>
#include <framework/dialog.hpp>
#include <framework/failure.hpp>

#include "app/cmd.hpp"
#include "app/questions.hpp"
#include "base/file_helpers.hpp"
#include "base/utf8.hpp"
#include "conf/app_conf.hpp"
#include "conf/settings_dir.hpp"
#include "conf/settings_file.hpp"
#include "logging/log.hpp"

namespace kelmo::app::menu {

namespace {

constexpr std::string_view target = "kelmo::app::menu";

framework::MenuItem item(std::string id, std::string title, std::optional<std::string> accelerator = std::nullopt) {
    return {.id = std::move(id), .title = std::move(title), .accelerator = std::move(accelerator)};
}

framework::MenuItem check_item(std::string id, std::string title, bool checked) {
    return {.id = std::move(id), .title = std::move(title), .checked = checked};
}

}  // namespace

framework::Menu window_menu() {
    // Read once, so both marks come from the same settings. A mode other than "prompt" or "silent"
    // leaves both items unmarked.
    const std::string mode = conf::take_auto_update(conf::read_app_conf());
    using framework::Separator;
    using framework::Submenu;
    return {{
        Submenu{.title = "文件", .entries = {item("restart", "重启"), Separator{}, item("quit", "退出")}},
        Submenu{.title = "设置",
                .entries = {item("control_center", "Control Center", "CmdOrCtrl+Shift+P"), Separator{}, Separator{},
                            Submenu{.title = "Auto Update",
                                    .entries = {check_item("update_prompt", "Prompt", mode == "prompt"),
                                                check_item("update_silent", "Silent", mode == "silent")}},
                            Separator{}, item("sync_prompts", "Sync Prompts"), Separator{},
                            item("go_conf", "Go to Config", "CmdOrCtrl+Shift+G"), item("clear_conf", "Clear Config"),
                            Separator{}, item("vovavez_sponsors", "VovaVEZ Sponsors"), Separator{},
                            item("sponsor", "Sponsor Author")}},
        Submenu{.title = "关于",
                .entries = {item("check_update", "检查更新"), item("feedback", "反馈意见"), item("about", "关于..."),
                            item("dev_tools", "打开调试面板")}},
    }};
}

std::string clear_conf_text(const std::filesystem::path& settings_dir) {
    const std::string path = base::to_utf8_lossy(settings_dir.string());
    return fmt::format(
        "Path: {}\n\n    Are you sure you want to clear all VovaVEZ configurations? Performing this operation "
        "data can not be restored, please back up in advance.\n\n    Note: The application will exit "
        "automatically after the configuration cleanup!",
        path);
}

namespace {

// The callback holds its own copy of app and so does not depend on the caller's reference when the
// answer arrives.
void ask_restart(const framework::AppHandle& app, const framework::Window& window) {
    framework::ask(
        {
            .title = "提示",
            .text = fmt::format("确定重启{}吗?", questions::product_name),
            .buttons = framework::Buttons::ok_cancel,
            .owner = window,
        },
        [app](bool answer) { questions::restart_thread(answer, app); });
}

void ask_clear_conf(const framework::AppHandle& app) {
    // The path shown in the question is the same one clear_conf_thread deletes, not one looked up
    // again after the answer.
    auto dir = conf::app_config_dir_from_embedded_conf();
    // Made ahead of the call because dir is moved into the callback there. The order in which
    // arguments are evaluated is not fixed, so building the text inside the call could find dir
    // already emptied.
    auto text = clear_conf_text(dir);
    framework::ask(
        {
            .title = "清理配置信息",
            .text = std::move(text),
            .buttons = framework::Buttons::yes_no,
            .owner = app.get_window("main"),
        },
        [app, dir = std::move(dir)](bool answer) { questions::clear_conf_thread(answer, dir, app); });
}

// A mark that cannot be set counts as a program failure, not as something to log and pass over.
void check(std::expected<void, framework::Error> done) {
    if (!done) {
        framework::fail(fmt::format("the update mode's check marks: {}", done.error()));
    }
}

// chosen is the menu item's id and mode the value for the settings, for example "update_silent"
// and "silent".
void switch_update_mode(const framework::Window& window, const std::string& chosen, std::string_view mode) {
    auto menu = window.menu();
    if (!menu) {
        framework::fail(fmt::format("window {} has no menu", window.label()));
    }
    // Clearing both before setting one makes the result independent of the earlier marks: a click
    // on the item already chosen leaves it marked.
    check(menu->set_checked("update_prompt", false));
    check(menu->set_checked("update_silent", false));
    check(menu->set_checked(chosen, true));
    // Held across reading, amending and writing, so that no other holder of this mutex can change
    // the settings in between and have its change overwritten. clear_conf_thread holds the same
    // mutex from deleting the folder until the process exits, which keeps this write from bringing
    // the folder back.
    const std::lock_guard lock(base::file_operations_mutex());
    conf::write_app_conf(conf::amend_app_conf(conf::read_app_conf(), {{"auto_update", mode}}));
}

// The page in "main" opens the dialog or window; nobody else hears it.
void emit_to_main(const framework::AppHandle& app, std::string_view event) {
    (void)app.emit_to("main", event, "");
}

}  // namespace

void menu_event_handler(framework::Window& window, const std::string& id) {
    const auto app = window.app();
    // Without an application handle the click is dropped, even for items that need only the
    // window.
    if (!app) {
        return;
    }
    if (id == "quit") {
        log::info(target, "menu quit click");
        // Quit does what the main_close setting says: "close" asks whether to exit, and any other
        // value just hides the window.
        questions::apply_close_rule(window);
    } else if (id == "restart") {
        log::info(target, "menu restart click");
        ask_restart(*app, window);
    } else if (id == "clear_conf") {
        ask_clear_conf(*app);
    } else if (id == "check_update") {
        log::info(target, "menu check_update click");
        // The same values a page's call gives with silent false and hasMsg left out.
        cmd::run_check_update(*app, false, std::nullopt);
    } else if (id == "update_prompt") {
        switch_update_mode(window, id, "prompt");
    } else if (id == "update_silent") {
        switch_update_mode(window, id, "silent");
    } else if (id == "about") {
        log::info(target, "menu about click");
        emit_to_main(*app, "show_about_window");
    } else if (id == "feedback") {
        log::info(target, "menu feedback click");
        emit_to_main(*app, "show_feedback_window");
    } else if (id == "dev_tools") {
        (void)window.open_devtools();
    }
}

}  // namespace kelmo::app::menu
