#include "utils/update_flow.hpp"

#include <fmt/format.h>

#include <framework/dialog.hpp>
#include <framework/failure.hpp>
#include <framework/tasks.hpp>

#include "base/untrusted_text.hpp"
#include "logging/log.hpp"

namespace kelmo::utils {

namespace {

constexpr std::string_view target = "kelmo::utils";

std::string option_text(std::optional<bool> value) {
    if (!value) {
        return "None";
    }
    return *value ? "Some(true)" : "Some(false)";
}

// Owned by "main" when it exists, hidden or not; nobody waits for the message.
void tell(const framework::AppHandle& app, std::string text) {
    framework::show_message({.title = "提示", .text = std::move(text), .owner = app.get_window("main")});
}

void install(const framework::AppHandle& app, framework::UpdateOffer offer) {
    framework::updater_install(app, std::move(offer), [](const framework::Error& error) {
        framework::fail(fmt::format("the update could not be installed: {}", error.message));
    });
}

void report(const framework::AppHandle& app, bool silent, std::optional<bool> has_msg,
            const framework::CheckOutcome& outcome) {
    if (outcome) {
        log::debug(target, "check_update response: {}", base::loggable(outcome->notes.value_or("")));
        if (outcome->available) {
            framework::spawn([app, silent, offer = *outcome] {
                silent ? silent_install(app, offer) : prompt_for_install(app, offer);
            });
        } else if (has_msg == true) {
            tell(app, "当前版本为最新版本,无需更新!");
        }
    } else if (outcome.error().kind == framework::ErrorKind::up_to_date) {
        log::info(target, "check update info: {}", base::loggable(outcome.error().message));
        tell(app, "已经是最新版本,无需更新!");
    } else {
        log::error(target, "check update error: {}", base::loggable(outcome.error().message));
        tell(app, "版本更新检查出错!");
    }
}

}  // namespace

void run_check_update(const framework::AppHandle& app, bool silent, std::optional<bool> has_msg) {
    log::info(target, "run_check_update: silent={} has_msg={}", silent, option_text(has_msg));
    framework::spawn([app, silent, has_msg] { check_update_task(app, silent, has_msg); });
}

void check_update_task(const framework::AppHandle& app, bool silent, std::optional<bool> has_msg) {
    framework::updater_check(app, [app, silent, has_msg](const framework::CheckOutcome& outcome) {
        report(app, silent, has_msg, outcome);
    });
}

void prompt_for_install(const framework::AppHandle& app, framework::UpdateOffer offer) {
    log::info(target, "prompt_for_install");
    const auto windows = app.windows();
    const auto& config = app.config();
    const bool yes = framework::ask_blocking({
        .title = fmt::format("{}有新版本", config.product_name),
        .text = install_question(config.product_name, offer.version, config.version, offer.notes.value_or("")),
        .buttons = framework::Buttons::yes_no,
        .owner = windows.empty() ? std::nullopt : std::optional(windows.front()),
    });
    if (yes) {
        install(app, std::move(offer));
    }
}

void silent_install(const framework::AppHandle& app, framework::UpdateOffer offer) {
    log::info(target, "silent_install");
    install(app, std::move(offer));
}

std::string install_question(std::string_view product_name, std::string_view new_version,
                             std::string_view current_version, std::string_view notes) {
    return fmt::format("{}{}版本已发布. \n当前版本:{}.\n现在就安装新版本吗?\n新版本说明:\n{}", product_name, new_version,
                       current_version, notes);
}

}  // namespace kelmo::utils
