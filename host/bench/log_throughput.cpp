// Log throughput into rolling files (10 MB, five archives), every line written and flushed:
// the shipped pattern, the json encoder, and the shipped pattern with gzip archives. Beside them
// spdlog where it can do the same work:
// - pattern: an equivalent pattern into its rotating file;
// - json: spdlog has no JSON encoder; its nearest is a pattern shaped like our object, which
//   escapes nothing and has no thread name, so it does less work than ours;
// - gzip: spdlog cannot compress what it rotates, so ours runs alone.
// Whichever side runs second meets the page cache the first one filled, so the order turns from
// round to round; each figure is the median throughput ratio of the rounds with its spread.
//
// bench_log_throughput [--rounds=N]

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include "benchmark_side.hpp"
#include "logging/config_reader.hpp"
#include "logging/engine.hpp"
#include "logging/log.hpp"
#include "rounds.hpp"

namespace {

std::filesystem::path folder;
std::shared_ptr<spdlog::logger> peer_pattern;
std::shared_ptr<spdlog::logger> peer_json;

constexpr std::string_view pattern_target = "kelmo::conf";
constexpr std::string_view json_target = "kelmo::json";
constexpr std::string_view gzip_target = "kelmo::gzip";

void start_ours() {
    auto rolling = [](std::string_view name, std::string_view encoder, std::string_view archive) {
        return fmt::format(
            "  {0}:\n"
            "    kind: rolling_file\n"
            "    path: {1}/{0}.log\n"
            "    encoder: {2}\n"
            "    policy:\n"
            "      trigger: {{kind: size, limit: 10mb}}\n"
            "      roller: {{kind: fixed_window, pattern: \"{1}/{0}-{{}}.{3}\", count: 5, base: 1}}\n",
            name, folder.string(), encoder, archive);
    };
    constexpr std::string_view shipped =
        "{pattern: \"[{d(%Y-%m-%d %H:%M:%S%.3f)} {h({l}):<5.5} {M}] {m}{n}\"}";
    const auto config = kelmo::logging::read_config(
        "appenders:\n" + rolling("kelmo", shipped, "log") + rolling("json", "{kind: json}", "log") +
        rolling("gzip", shipped, "log.gz") +
        "root:\n  level: debug\n  appenders: [kelmo]\n"
        "loggers:\n  kelmo:\n    level: warn\n"
        "  kelmo::json:\n    appenders: [json]\n    additive: false\n"
        "  kelmo::gzip:\n    appenders: [gzip]\n    additive: false\n");
    if (!config) {
        fmt::print(stderr, "{}\n", config.error());
        std::exit(1);
    }
    kelmo::log::set_backend(
        std::make_shared<kelmo::logging::Engine>(kelmo::logging::build_setup(*config).setup));
}

std::shared_ptr<spdlog::logger> start_peer(const std::string& file, std::string_view target,
                                           const std::string& pattern) {
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>((folder / file).string(),
                                                                       10 * 1024 * 1024, 5);
    auto peer = std::make_shared<spdlog::logger>(std::string(target), sink);
    peer->set_formatter(
        std::make_unique<spdlog::pattern_formatter>(pattern, spdlog::pattern_time_type::local, "\r\n"));
    peer->set_level(spdlog::level::debug);
    peer->flush_on(spdlog::level::trace);
    return peer;
}

void logged_by_ours(benchmark::State& state, std::string_view target) {
    std::int64_t i = 0;
    for (auto _ : state) {
        kelmo::log::warn(target, "conf_ser {} of the settings file", ++i);
    }
    state.SetItemsProcessed(state.iterations());
}

void ours_pattern(benchmark::State& state) { logged_by_ours(state, pattern_target); }
void ours_json(benchmark::State& state) { logged_by_ours(state, json_target); }
void ours_gzip(benchmark::State& state) { logged_by_ours(state, gzip_target); }

void spdlog_pattern(benchmark::State& state) {
    std::int64_t i = 0;
    for (auto _ : state) {
        peer_pattern->warn("conf_ser {} of the settings file", ++i);
    }
    state.SetItemsProcessed(state.iterations());
}

void spdlog_json_shaped(benchmark::State& state) {
    std::int64_t i = 0;
    for (auto _ : state) {
        peer_json->log(spdlog::source_loc{__FILE__, __LINE__, __func__}, spdlog::level::warn,
                       "conf_ser {} of the settings file", ++i);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(ours_pattern)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(spdlog_pattern)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(ours_json)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(spdlog_json_shaped)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(ours_gzip)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    using namespace framework::bench;
    stop_on_signals();
    const int rounds = rounds_option(argc, argv, 9);
    // Before the folder: its --help ends the program.
    benchmark::Initialize(&argc, argv);
    std::string name = (std::filesystem::temp_directory_path() / "kelmo-log-bench-XXXXXX").string();
    folder = ::mkdtemp(name.data());
    start_ours();
    peer_pattern = start_peer("spdlog.log", pattern_target, "[%Y-%m-%d %H:%M:%S.%e %-5!l %n] %v");
    peer_json = start_peer("spdlog-json.log", json_target,
                           R"({"time":"%Y-%m-%dT%H:%M:%S.%F%z","message":"%v","module_path":"%n",)"
                           R"("file":"%g","line":%#,"level":"%l","target":"%n","thread_id":%t,"mdc":{}})");
    fmt::print("{}\n", load_text());
    constexpr Unit per_line{"µs a line", 1e6};
    for (const int threads : {1, 8}) {
        const auto side = [threads](const char* benchmark) {
            return benchmark_side(fmt::format("^{}/.*threads:{}$", benchmark, threads));
        };
        const auto pattern = run_rounds(rounds, {{"ours", side("ours_pattern")}, {"spdlog", side("spdlog_pattern")}});
        print_ratio(fmt::format("lines through the pattern, {} thread(s)", threads), pattern, 0, 1, per_line,
                    Ratio::throughput);
        const auto json = run_rounds(rounds, {{"ours", side("ours_json")}, {"spdlog", side("spdlog_json_shaped")}});
        print_ratio(fmt::format("lines through the json encoder, {} thread(s)", threads), json, 0, 1, per_line,
                    Ratio::throughput);
        const auto gzip = run_rounds(rounds, {{"ours gzip", side("ours_gzip")}, {"ours plain", side("ours_pattern")}});
        print_ratio(fmt::format("lines through the pattern with gzip archives, {} thread(s)", threads), gzip, 0, 1,
                    per_line, Ratio::throughput);
    }
    fmt::print("{}\n", load_text());
    kelmo::log::set_backend(nullptr);
    peer_pattern.reset();
    peer_json.reset();
    std::filesystem::remove_all(folder);
    return framework::bench::stopped() ? 1 : 0;
}
