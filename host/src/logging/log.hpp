#pragma once
// The log API every module uses: a level, a target (the module path) and a fmt message.
// A call never fails and writes nothing until a backend (the engine) is installed.

#include <chrono>
#include <cstdint>
#include <memory>
#include <source_location>
#include <string_view>
#include <type_traits>

#include <fmt/format.h>

namespace kelmo::log {

enum class Level : std::uint8_t { error = 1, warn, info, debug, trace };

struct Record {
    Level level;
    std::string_view target;
    std::string_view module_path;
    std::string_view file;
    std::uint32_t line;
    std::chrono::system_clock::time_point time;
    std::string_view message;
};

// Receives every record on the thread that logged it.
class Backend {
public:
    virtual ~Backend() = default;
    virtual bool enabled(Level level, std::string_view target) const = 0;
    virtual void write(const Record& record) = 0;
};

// Swaps the process's backend; null switches logging off. Safe from any thread.
void set_backend(std::shared_ptr<Backend> backend);
std::shared_ptr<Backend> backend();

// True when some output would take a record of this level and target.
bool enabled(Level level, std::string_view target);

// The installed backend or null; valid at least until the thread's next call of it.
Backend* current_backend();

// Where a log call stands in the source.
struct Place {
    std::string_view file;
    std::uint32_t line;
};

// Writes a record whose message is already formatted; module path equals the target. Inline,
// as every frame between the caller and the file's write costs a mispredicted return once the
// system call comes back.
inline void write(Level level, std::string_view target, std::string_view message, Place where) {
    auto* b = current_backend();
    if (!b) {
        return;
    }
    try {
        b->write(Record{level, target, target, where.file, where.line, std::chrono::system_clock::now(), message});
    } catch (...) {
        // an output that fails must not take the caller down
    }
}

inline void write(Level level, std::string_view target, std::string_view message,
                  const std::source_location& where) {
    write(level, target, message, Place{where.file_name(), where.line()});
}

template <typename... Args>
struct Message {
    fmt::format_string<Args...> text;
    Place where;  // measured when the call is compiled, not at every line

    template <typename S>
    consteval Message(const S& s, std::source_location loc = std::source_location::current())
        : text(s), where{loc.file_name(), loc.line()} {}
};

template <typename... Args>
void emit(Level level, std::string_view target, Message<std::type_identity_t<Args>...> m,
          Args&&... args) {
    if (!enabled(level, target)) {
        return;
    }
    try {
        fmt::basic_memory_buffer<char, 512> text;
        // Straight into the buffer, not through a copying iterator.
        fmt::format_to(fmt::appender(text), m.text, std::forward<Args>(args)...);
        write(level, target, std::string_view(text.data(), text.size()), m.where);
    } catch (...) {
        // formatting or allocation failed: a log call never fails outward
    }
}

template <typename... Args>
void error(std::string_view target, Message<std::type_identity_t<Args>...> m, Args&&... args) {
    emit<Args...>(Level::error, target, m, std::forward<Args>(args)...);
}
template <typename... Args>
void warn(std::string_view target, Message<std::type_identity_t<Args>...> m, Args&&... args) {
    emit<Args...>(Level::warn, target, m, std::forward<Args>(args)...);
}
template <typename... Args>
void info(std::string_view target, Message<std::type_identity_t<Args>...> m, Args&&... args) {
    emit<Args...>(Level::info, target, m, std::forward<Args>(args)...);
}
template <typename... Args>
void debug(std::string_view target, Message<std::type_identity_t<Args>...> m, Args&&... args) {
    emit<Args...>(Level::debug, target, m, std::forward<Args>(args)...);
}
template <typename... Args>
void trace(std::string_view target, Message<std::type_identity_t<Args>...> m, Args&&... args) {
    emit<Args...>(Level::trace, target, m, std::forward<Args>(args)...);
}

}  // namespace kelmo::log
