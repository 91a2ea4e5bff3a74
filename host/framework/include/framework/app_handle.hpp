#pragma once
// The running application, seen from anywhere: copyable and usable from any thread.

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include <framework/config.hpp>
#include <framework/error.hpp>
#include <framework/window.hpp>

namespace framework {

class AppHandle {
public:
    explicit AppHandle(std::shared_ptr<detail::AppCore> core);

    std::optional<Window> get_window(std::string_view label) const;
    std::vector<Window> windows() const;

    // The value given to Builder::manage<T>; fails when no such value was managed.
    template <typename T>
    T& state() const {
        return *static_cast<T*>(state_of(typeid(T)));
    }

    const AppConfig& config() const;

    // Sends an event to the pages of the windows with this label, or of every window.
    std::expected<void, Error> emit_to(std::string_view label, std::string_view event,
                                       const nlohmann::ordered_json& payload) const;
    std::expected<void, Error> emit_all(std::string_view event, const nlohmann::ordered_json& payload) const;

    // The roaming data folder joined with the application identifier.
    std::expected<std::filesystem::path, Error> app_config_dir() const;
    // The local data folder joined with the application identifier (the web views' data).
    std::expected<std::filesystem::path, Error> app_local_data_dir() const;

    // Starts the same executable with the same arguments, then ends this process with 0.
    [[noreturn]] void restart() const;
    // Ends the process with this status (on the main thread, after the exit run event).
    [[noreturn]] void exit(int code) const;

    WindowBuilder window_builder(std::string label, std::string url) const;

    const std::shared_ptr<detail::AppCore>& core() const { return core_; }

private:
    void* state_of(std::type_index type) const;

    std::shared_ptr<detail::AppCore> core_;
};

}  // namespace framework
