#include "app/menu.hpp"

#include "conf/app_conf.hpp"
#include "conf/settings_file.hpp"

namespace kelmo::app::menu {

namespace {

framework::MenuItem item(std::string id, std::string title, std::optional<std::string> accelerator = std::nullopt) {
    return {.id = std::move(id), .title = std::move(title), .accelerator = std::move(accelerator)};
}

framework::MenuItem check_item(std::string id, std::string title, bool checked) {
    return {.id = std::move(id), .title = std::move(title), .checked = checked};
}

}  // namespace

framework::Menu window_menu() {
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

// Until the menu's actions arrive, its clicks are ignored.
void menu_event_handler(framework::Window&, const std::string&) {}

}  // namespace kelmo::app::menu
