#include "app/questions.hpp"

#include <cerrno>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include <framework/dialog.hpp>
#include <framework/failure.hpp>
#include <framework/process_exit.hpp>

#include "app/states.hpp"
#include "base/file_helpers.hpp"
#include "conf/settings_file.hpp"

namespace kelmo::app::questions {

namespace {

// The folder and everything in it; a folder that is not there counts as not deleted.
std::expected<void, base::IoError> delete_folder(const std::filesystem::path& dir) {
    std::error_code ec;
    const auto removed = std::filesystem::remove_all(dir, ec);
    if (ec) {
        return std::unexpected(base::io_error_from_errno(ec.value()));
    }
    if (removed == 0) {
        return std::unexpected(base::io_error_from_errno(ENOENT));
    }
    return {};
}

}  // namespace

void ask_quit(std::optional<framework::Window> owner) {
    framework::ask(
        {
            .title = "提示",
            .text = fmt::format("你确定要关闭{}吗?", product_name),
            .buttons = framework::Buttons::ok_cancel,
            .owner = std::move(owner),
        },
        confirm_exit_thread);
}

void apply_close_rule(const framework::Window& window) {
    if (conf::read_app_conf().main_close == "close") {
        ask_quit(window);
        return;
    }
    (void)window.hide();
}

void confirm_exit_thread(bool answer) {
    // Nothing is shut down first, and nothing still queued on the main loop runs.
    if (answer) {
        framework::exit_at_once(0);
    }
}

void restart_thread(bool answer, const framework::AppHandle& app) {
    if (answer) {
        app.restart();
    }
}

void clear_conf_thread(bool answer, const std::filesystem::path& settings_dir, const framework::AppHandle& app) {
    if (!answer) {
        return;
    }
    // The database files must not be held open while the folder goes.
    states::store_connection(app.state<states::AppState>(), std::nullopt);
    std::expected<void, base::IoError> deleted;
    {
        const std::lock_guard lock(base::file_operations_mutex());
        deleted = delete_folder(settings_dir);
        // Still holding the lock: no settings operation, running or queued, may write the
        // folder again once it is gone.
        if (deleted) {
            framework::exit_at_once(0);
        }
    }
    framework::fail(fmt::format("failed to delete the settings folder {}: {}", settings_dir.string(),
                                base::message_form(deleted.error())));
}

}  // namespace kelmo::app::questions
