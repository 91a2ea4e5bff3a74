#include "logging/init_logging.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <system_error>

#include <fmt/format.h>

#include "base/debug_text.hpp"
#include "base/fd_io.hpp"
#include "base/self.hpp"
#include "logging/config_template.hpp"
#include "logging/start_logging.hpp"

namespace kelmo::logging {

namespace {

void line(std::ostream& stream, const std::string& text) { stream << text << std::flush; }

}  // namespace

void init_logging_in(const std::filesystem::path& exe_folder, std::ostream& out, std::ostream& err) {
    const auto relative = std::filesystem::path("config") / fmt::format("{}_log.yaml", package_name);
    const auto path = exe_folder / relative;
    const auto shown = base::quoted_path(path);
    line(out, fmt::format("日志配置路径:{}\n", shown));

    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        std::error_code ignored;  // a folder that cannot be made shows in the next step
        std::filesystem::create_directories(path.parent_path(), ignored);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            line(err, fmt::format("无法创建日志配置文件 {}: {}\n", shown, std::strerror(errno)));
            return;
        }
        const auto content = config_file_content(exe_folder.string());
        const bool whole = base::write_fully(fd, content) == content.size();
        const std::string failure = whole ? "" : std::strerror(errno);
        ::close(fd);
        if (!whole) {
            line(err, fmt::format("日志配置模板写入文件{}失败: {}\n", shown, failure));
        } else {
            line(out, fmt::format("成功创建日志配置文件,{}并写入默认模板\n", shown));
        }
    }

    auto started = start_logging(path);
    if (!started) {
        line(err, fmt::format("日志系统初始化失败: {}\n", started.error()));
        line(err, fmt::format("请检查配置文件: {}\n", shown));
        return;
    }
    for (const auto& problem : *started) {
        line(err, fmt::format("log: {}\n", problem));
    }
    line(out, "日志系统初始化成功\n");
}

void init_logging() {
    const auto exe = base::executable_path();
    if (!exe) {
        line(std::cerr, fmt::format("日志系统初始化失败: cannot find the executable: {}\n", exe.error().message));
        return;
    }
    init_logging_in(exe->parent_path(), std::cout, std::cerr);
}

}  // namespace kelmo::logging
