/*
 * Turns the commands a page sends into work and answers them through the responder. parse_command
 * makes a typed command or an error from the name and arguments, and invoke_handler picks the
 * branch by type. Most commands are answered before it returns; a finished download is handled in
 * a spawned task, because it may wait for the user and another program.
 */
#include "app/cmd.hpp"

#include <variant>

#include <framework/dialog.hpp>
#include <framework/tasks.hpp>

#include "app/command_args.hpp"
#include "base/file_helpers.hpp"
#include "base/untrusted_text.hpp"
#include "conf/app_conf.hpp"
#include "conf/settings_file.hpp"
#include "logging/log.hpp"
#include "utils/open_file.hpp"
#include "utils/update_flow.hpp"

namespace kelmo::app::cmd {

namespace {

constexpr std::string_view target = "kelmo::app::cmd";

// Joins lambdas into one visitor for std::visit. With no catch-all among them, a new command type
// without its own lambda does not compile.
template <typename... Fs>
struct Overloaded : Fs... {
    using Fs::operator()...;
};

bool ask_to_open_in_cad(const framework::Window& window) {
    return framework::ask_blocking({
        .title = "提示",
        .text = "使用CAD软件打开此文件吗？",
        .buttons = framework::Buttons::ok_cancel,
        .owner = window,
    });
}

}  // namespace

void run_check_update(const framework::AppHandle& app, bool silent, std::optional<bool> has_msg) {
    utils::run_check_update(app, silent, has_msg);
}

void download_success(const framework::Window& window, const std::string& path) {
    const std::string logged_path = base::loggable(path);
    log::debug(target, "download_success path= {}", logged_path);
    // The comparison is case-sensitive: plan.DXF is opened like any other file.
    if (!path.ends_with(".dxf")) {
        log::debug(target, "The file is not a dxf file. file={}", logged_path);
        utils::open_file(path);
        return;
    }
    log::debug(target, "The file is a dxf file. file={}", logged_path);
    const std::string cad_program = conf::read_app_conf().cad_program;
    // The order counts: the user is asked only when a program is configured and its path exists.
    // Declining leads to the ordinary way of opening.
    if (cad_program.empty() || !base::path_exists(cad_program) || !ask_to_open_in_cad(window)) {
        utils::open_file(path);
        return;
    }
    if (auto ran = utils::run_and_wait(cad_program, path); !ran) {
        // The user still gets to the file, through the file manager.
        log::error(target, "Failed to run the CAD program {}: {}", base::loggable(cad_program), ran.error());
        utils::open_file(path);
        return;
    }
    // The program writes to the host's own streams, so nothing was collected.
    log::debug(target, "stdout: {}", "");
}

void invoke_handler(framework::Invoke invoke) {
    // A command that does not parse is rejected with the parser's error and does no work.
    auto command = parse_command(invoke.command, invoke.args);
    if (!command) {
        invoke.responder.reject(command.error());
        return;
    }
    std::visit(Overloaded{
                   [&](const InitProcess&) { invoke.responder.resolve(nullptr); },
                   [&](const ReadAppConf&) {
                       invoke.responder.resolve(conf::app_conf_to_value(conf::read_app_conf()));
                   },
                   [&](const UpdateAppConf& update) {
                       conf::update_app_conf(update.data);
                       invoke.responder.resolve(nullptr);
                   },
                   [&](const DownloadSuccess&) {
                       // The task copies invoke, since it can outlive this call and the reference
                       // captured outside. The page gets its answer only when download_success is
                       // done, after the CAD program has ended if one was run.
                       framework::spawn([invoke] {
                           auto path = take_download_path(invoke.args);
                           if (!path) {
                               invoke.responder.reject(path.error());
                               return;
                           }
                           download_success(invoke.window, *path);
                           invoke.responder.resolve(nullptr);
                       });
                   },
                   [&](const RunCheckUpdate& check) {
                       run_check_update(invoke.app, check.silent, check.has_msg);
                       invoke.responder.resolve(nullptr);
                   },
               },
               *command);
}

}  // namespace kelmo::app::cmd
