// Log throughput through the shipped pattern into a rolling file, every line written and flushed,
// beside spdlog writing the same lines with an equivalent pattern to a rotating file.
// Whichever side runs second meets the page cache the first one filled; compare medians of
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=6.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include "logging/config_reader.hpp"
#include "logging/engine.hpp"
#include "logging/log.hpp"

namespace {

std::filesystem::path folder;
std::shared_ptr<spdlog::logger> peer;

void start_ours() {
    const auto config = kelmo::logging::read_config(fmt::format(
        "appenders:\n"
        "  rollingfile:\n"
        "    kind: rolling_file\n"
        "    path: {0}/kelmo.log\n"
        "    encoder:\n"
        "      pattern: \"[{{d(%Y-%m-%d %H:%M:%S%.3f)}} {{h({{l}}):<5.5}} {{M}}] {{m}}{{n}}\"\n"
        "    policy:\n"
        "      trigger: {{kind: size, limit: 10mb}}\n"
        "      roller: {{kind: fixed_window, pattern: \"{0}/kelmo-{{}}.log\", count: 5, base: 1}}\n"
        "root:\n  level: debug\n  appenders: [rollingfile]\n"
        "loggers:\n  kelmo:\n    level: warn\n",
        folder.string()));
    if (!config) {
        fmt::print(stderr, "{}\n", config.error());
        std::exit(1);
    }
    kelmo::log::set_backend(
        std::make_shared<kelmo::logging::Engine>(kelmo::logging::build_setup(*config).setup));
}

void start_peer() {
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>((folder / "spdlog.log").string(),
                                                                       10 * 1024 * 1024, 5);
    peer = std::make_shared<spdlog::logger>("kelmo::conf", sink);
    peer->set_formatter(std::make_unique<spdlog::pattern_formatter>(
        "[%Y-%m-%d %H:%M:%S.%e %-5!l %n] %v", spdlog::pattern_time_type::local, "\r\n"));
    peer->set_level(spdlog::level::debug);
    peer->flush_on(spdlog::level::trace);
}

void ours(benchmark::State& state) {
    std::int64_t i = 0;
    for (auto _ : state) {
        kelmo::log::warn("kelmo::conf", "conf_ser {} of the settings file", ++i);
    }
    state.SetItemsProcessed(state.iterations());
}

void spdlog_peer(benchmark::State& state) {
    std::int64_t i = 0;
    for (auto _ : state) {
        peer->warn("conf_ser {} of the settings file", ++i);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(ours)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(spdlog_peer)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    std::string name = (std::filesystem::temp_directory_path() / "kelmo-log-bench-XXXXXX").string();
    folder = ::mkdtemp(name.data());
    start_ours();
    start_peer();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    kelmo::log::set_backend(nullptr);
    peer.reset();
    std::filesystem::remove_all(folder);
    return 0;
}
