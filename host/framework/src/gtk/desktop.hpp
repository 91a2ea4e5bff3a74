#pragma once
// Opening an address with the desktop's default handler for it.

#include <expected>
#include <functional>
#include <string>

#include <framework/error.hpp>

namespace framework::gtk {

// Main thread only. done runs on the main thread once the handler has been started, with a
// description of it, or with the reason none could be.
void open_with_default_handler(const std::string& address,
                               std::function<void(std::expected<std::string, Error>)> done);

}  // namespace framework::gtk
