#include "logging/config_watcher.hpp"

#include <pthread.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "logging/appender.hpp"
#include "logging/config_reader.hpp"

namespace kelmo::logging {

namespace {

struct Watch {
    std::mutex mutex;
    std::condition_variable changed;
    std::uint64_t generation = 0;
    std::shared_ptr<Engine> engine;
    std::filesystem::path file;
    std::optional<std::chrono::nanoseconds> rate;
    std::string text;
    bool running = false;
};

// Never destroyed: the detached thread may still be waiting on it while the process exits.
Watch& watch() {
    static auto* w = new Watch;
    return *w;
}

// A configuration that takes effect, or nothing (unchanged, or reported as invalid).
std::optional<Config> check(const std::filesystem::path& file, const std::string& last,
                            std::string& text) {
    auto read = read_config_text(file);
    if (!read) {
        report_problem(read.error());
        return std::nullopt;
    }
    text = std::move(*read);
    if (text == last) {
        return std::nullopt;
    }
    // An editor that empties the file before it writes the new text is caught in between now
    // and then; taking that for a configuration would end all logging and the watching.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        report_problem("the configuration file is empty; the previous configuration stays in force");
        return std::nullopt;
    }
    auto config = read_config(text);
    if (!config) {
        report_problem(config.error() + "; the previous configuration stays in force");
        return std::nullopt;
    }
    return std::move(*config);
}

void run() {
    pthread_setname_np(pthread_self(), "log-config");
    auto& w = watch();
    std::unique_lock lock(w.mutex);
    while (true) {
        const auto generation = w.generation;
        if (!w.rate) {
            w.changed.wait(lock, [&] { return w.generation != generation; });
            continue;
        }
        const auto wait = std::min<std::chrono::nanoseconds>(*w.rate, std::chrono::hours(24 * 365));
        if (w.changed.wait_for(lock, wait, [&] { return w.generation != generation; })) {
            continue;
        }
        const auto file = w.file;
        const auto last = w.text;
        lock.unlock();
        std::string text = last;
        auto config = check(file, last, text);
        std::optional<BuiltSetup> built;
        if (config) {
            built = build_setup(*config);
        }
        lock.lock();
        if (w.generation != generation) {
            continue;  // a newer watch started meanwhile; this result is stale
        }
        w.text = std::move(text);
        if (built) {
            w.engine->replace(built->setup);
            for (const auto& problem : built->problems) {
                report_problem(problem);
            }
            w.rate = config->refresh_rate;
        }
    }
}

}  // namespace

void watch_config(std::shared_ptr<Engine> engine, std::filesystem::path file,
                  std::optional<std::chrono::nanoseconds> rate, std::string text) {
    auto& w = watch();
    const std::lock_guard lock(w.mutex);
    w.engine = std::move(engine);
    w.file = std::move(file);
    w.rate = rate;
    w.text = std::move(text);
    ++w.generation;
    w.changed.notify_all();
    if (!w.running && rate) {
        std::thread(run).detach();
        w.running = true;
    }
}

}  // namespace kelmo::logging
