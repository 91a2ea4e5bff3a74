#include <framework/application.hpp>
#include <framework/log_sink.hpp>
#include <framework/process.hpp>

#include "self.hpp"

namespace framework {

void AppHandle::restart() const {
    if (auto exe = self::executable()) {
        auto argv = self::arguments();
        if (argv.empty()) {
            argv.push_back(exe->string());
        }
        if (auto started = start_program({exe->string(), std::move(argv), Lookup::as_given}); !started) {
            log(LogLevel::error, "restart: cannot start {}: {}", exe->string(), started.error());
        }
    }
    exit(0);
}

}  // namespace framework
