// Command round trip from a page against the same page asking a local HTTP server, and the
// asset set served to a web view against the same files read uncompressed from disk.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <embedded.hpp>
#include <framework/application.hpp>

#include "app_fixture.hpp"
#include "gtk/native.hpp"

namespace framework::testing {
namespace {

constexpr int calls_per_iteration = 50;

struct Bench {
    std::filesystem::path home;
    std::filesystem::path disk;
    TestAssets test_assets;
    HttpServer server;
    std::optional<App> app;
    std::optional<Window> window;
    std::optional<Window> disk_window;
    std::string keys_json;

    Bench() {
        home = std::filesystem::temp_directory_path() / fmt::format("fw-bench-{}", ::getpid());
        disk = home / "disk";
        std::filesystem::create_directories(disk);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        server.route("/ping", R"("pong")", "application/json");

        AssetSet set(kelmo::embedded::assets());
        nlohmann::ordered_json keys = nlohmann::ordered_json::array();
        for (const auto& entry : set.entries()) {
            auto path = disk / std::string(entry.key).substr(1);
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << AssetSet::decompress(entry).value();
            keys.push_back(entry.key);
        }
        keys_json = keys.dump();

        AppConfig config;
        config.product_name = "bench";
        config.version = "1";
        config.identifier = "org.example.fwbench";
        config.security.scheme = "fwbench";
        Builder builder;
        builder.invoke_handler([](Invoke call) { call.responder.resolve("pong"); });
        app = builder.build(Context{config, set, {}, {}}).value();
        window = app->window_builder("main", "./no-such-page.html").build().value();
        wait_loaded(*window);
        auto* context = webkit_web_view_get_context(gtk::native_web_view(*window));
        webkit_web_context_register_uri_scheme(context, "disk", serve_from_disk, this, nullptr);
        disk_window = app->window_builder("disk", "disk://localhost/no-such-page.html").build().value();
        wait_loaded(*disk_window);
    }
    ~Bench() {
        std::error_code ec;
        std::filesystem::remove_all(home, ec);
    }

    static void serve_from_disk(WebKitURISchemeRequest* request, gpointer data) {
        auto& bench = *static_cast<Bench*>(data);
        auto path = bench.disk / std::string(webkit_uri_scheme_request_get_path(request)).substr(1);
        GError* error = nullptr;
        gchar* contents = nullptr;
        gsize size = 0;
        if (!g_file_get_contents(path.c_str(), &contents, &size, &error)) {
            g_error_free(error);
            contents = g_strdup("<!doctype html>");
            size = std::strlen(contents);
        }
        auto* stream = g_memory_input_stream_new_from_data(contents, static_cast<gssize>(size), g_free);
        auto* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
        webkit_uri_scheme_response_set_content_type(response, std::string(content_type_of(path.string())).c_str());
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
    }

    void run(benchmark::State& state, const Window& page, const std::string& body) {
        for (auto _ : state) {
            auto result = run_script(page, body);
            if (!result.ok) {
                state.SkipWithError(result.error.c_str());
                return;
            }
        }
    }
};

Bench& bench() {
    static Bench* b = new Bench();
    return *b;
}

void CommandRoundTrip(benchmark::State& state) {
    bench().run(state, *bench().window, fmt::format("for (let i = 0; i < {}; ++i) await window.__FRAMEWORK__.invoke('ping'); return 0",
                                   calls_per_iteration));
    state.SetItemsProcessed(state.iterations() * calls_per_iteration);
}

void LocalHttpRoundTrip(benchmark::State& state) {
    bench().run(state, *bench().window, fmt::format("for (let i = 0; i < {}; ++i) await (await fetch('{}')).json(); return 0",
                                   calls_per_iteration, bench().server.url("127.0.0.1", "/ping")));
    state.SetItemsProcessed(state.iterations() * calls_per_iteration);
}

// Every file of the set, fetched from the page's own origin.
std::string fetch_all() {
    return fmt::format(R"(let total = 0;
        for (const key of {}) total += (await (await fetch(key, {{cache: 'no-store'}})).arrayBuffer()).byteLength;
        return total)", bench().keys_json);
}

void AssetSetServed(benchmark::State& state) { bench().run(state, *bench().window, fetch_all()); }

void UncompressedFilesFromDisk(benchmark::State& state) { bench().run(state, *bench().disk_window, fetch_all()); }

BENCHMARK(CommandRoundTrip)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(LocalHttpRoundTrip)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(AssetSetServed)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(UncompressedFilesFromDisk)->Unit(benchmark::kMillisecond)->MinTime(3);

}  // namespace
}  // namespace framework::testing

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
