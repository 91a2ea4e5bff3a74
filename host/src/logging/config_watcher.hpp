#pragma once
// Watches the log configuration file on one named thread that lives as long as the process
// (detached, so it never keeps the process from exiting).

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "logging/engine.hpp"

namespace kelmo::logging {

// Every `rate` the file is read again; a changed text that reads as a valid configuration
// replaces the engine's setup, an invalid one is reported on the standard error stream and the
// old setup stays. A new file without refresh_rate ends the watching. A later call replaces
// what the thread watches (an empty rate: nothing); `text` is the file's text the engine was
// started from.
void watch_config(std::shared_ptr<Engine> engine, std::filesystem::path file,
                  std::optional<std::chrono::nanoseconds> rate, std::string text);

}  // namespace kelmo::logging
