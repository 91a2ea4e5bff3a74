// Start-up of the real host against a minimal GTK + WebKitGTK program that opens one window on
// the same page of the same asset set: from the process start to the (splash) window's first
// draw, and to the (main) window's page loaded. Each iteration starts fresh processes; the
// counters give both times and their ratio.
//
// Runs on a display: xvfb-run -a -s "-screen 0 2560x1600x24" bench_startup

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <framework/application.hpp>
#include <framework/assets.hpp>
#include <framework/failure.hpp>

#include "../framework/tests/child_process.hpp"
#include "app/entry.hpp"
#include "embedded.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using framework::testing::c_strings;

constexpr int report_fd = 3;

std::int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void report(const char* what) {
    const std::string line = std::string(what) + " " + std::to_string(monotonic_ns()) + "\n";
    (void)!write(report_fd, line.data(), line.size());
}

// ---- the measured programs ------------------------------------------------------------------

struct Watch {
    const char* event;  // "drawn" or "loaded"
    bool done = false;
};

gboolean on_draw(GtkWidget*, cairo_t*, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    if (!watch->done) {
        watch->done = true;
        report(watch->event);
    }
    return FALSE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    auto* watch = static_cast<Watch*>(data);
    if (event == WEBKIT_LOAD_FINISHED && !watch->done) {
        watch->done = true;
        report(watch->event);
    }
}

WebKitWebView* web_view_in(GtkWidget* widget) {
    if (WEBKIT_IS_WEB_VIEW(widget)) {
        return WEBKIT_WEB_VIEW(widget);
    }
    if (!GTK_IS_CONTAINER(widget)) {
        return nullptr;
    }
    WebKitWebView* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* l = children; l != nullptr && found == nullptr; l = l->next) {
        found = web_view_in(GTK_WIDGET(l->data));
    }
    g_list_free(children);
    return found;
}

// The host exactly as its entry assembles it; the windows are watched between build and loop.
[[noreturn]] void run_host() {
    kelmo::app::entry::start_logging();
    static Watch drawn{"drawn"};
    static Watch loaded{"loaded"};
    framework::run_guarded([] {
        framework::App app = kelmo::app::entry::build_app();
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* l = toplevels; l != nullptr; l = l->next) {
            WebKitWebView* view = web_view_in(GTK_WIDGET(l->data));
            const char* uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
            if (uri == nullptr) {
                continue;
            }
            if (std::strstr(uri, "splashscreen_cube.html") != nullptr) {
                g_signal_connect_after(l->data, "draw", G_CALLBACK(on_draw), &drawn);
            } else if (std::strstr(uri, "index.html") != nullptr) {
                g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &loaded);
            }
        }
        g_list_free(toplevels);
        app.run([](framework::AppHandle&, framework::RunEvent) {});
    });
    std::exit(1);
}

void serve(WebKitURISchemeRequest* request, gpointer) {
    static const framework::AssetSet assets(kelmo::embedded::assets());
    const std::string path = webkit_uri_scheme_request_get_path(request);
    const framework::AssetEntry* entry = assets.find(path);
    auto content = entry != nullptr ? framework::AssetSet::decompress(*entry) : std::expected<std::string, framework::Error>();
    if (entry == nullptr || !content) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, path.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    auto* body = new std::string(std::move(*content));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)),
                                     std::string(framework::content_type_of(path)).c_str());
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// One window with one web view on the page, served from the same asset set.
[[noreturn]] void run_peer(const std::string& page, int width, int height) {
    gtk_init(nullptr, nullptr);
    static Watch drawn{"drawn"};
    static Watch loaded{"loaded"};
    const std::string data = std::string(std::getenv("XDG_DATA_HOME")) + "/peer";
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    webkit_web_context_register_uri_scheme(context, "peer", serve, nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(webkit_web_context_get_security_manager(context), "peer");
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect_after(window, "draw", G_CALLBACK(on_draw), &drawn);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &loaded);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), ("peer://localhost/" + page).c_str());
    gtk_widget_show_all(window);
    gtk_main();
    std::exit(0);
}

// ---- the driver -------------------------------------------------------------------------------

// A fresh program folder and home for every start, so that each is a first start.
class Sandbox {
public:
    Sandbox() {
        root_ = fs::temp_directory_path() / ("kelmo-bench-" + std::to_string(getpid()) + "-" + std::to_string(counter_++));
        fs::remove_all(root_);
        for (const char* dir : {"prog", "home", "config", "data", "cache"}) {
            fs::create_directories(root_ / dir);
        }
        fs::copy_file("/proc/self/exe", root_ / "prog" / "bench_startup");
    }
    ~Sandbox() { fs::remove_all(root_); }
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    fs::path program() const { return root_ / "prog" / "bench_startup"; }
    std::vector<std::string> env() const {
        std::vector<std::string> out = {"HOME=" + (root_ / "home").string(),
                                        "XDG_CONFIG_HOME=" + (root_ / "config").string(),
                                        "XDG_DATA_HOME=" + (root_ / "data").string(),
                                        "XDG_CACHE_HOME=" + (root_ / "cache").string(), "NO_AT_BRIDGE=1"};
        for (const char* keep : {"DISPLAY", "PATH", "XAUTHORITY"}) {
            if (const char* value = std::getenv(keep)) {
                out.push_back(std::string(keep) + "=" + value);
            }
        }
        return out;
    }

private:
    inline static int counter_ = 0;
    fs::path root_;
};

// Nanoseconds from just before the spawn to the child's report of `event`.
std::optional<std::int64_t> time_to(std::vector<std::string> args, const char* event) {
    Sandbox sandbox;
    int fds[2];
    if (pipe(fds) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Closed before the dup: the read end may well be the report descriptor's number itself.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], report_fd);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    args.insert(args.begin(), sandbox.program().string());
    std::vector<std::string> env = sandbox.env();
    auto argv = c_strings(args);
    auto envp = c_strings(env);
    const std::int64_t start = monotonic_ns();
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::optional<std::int64_t> at;
    if (rc == 0) {
        std::string text;
        char buffer[256];
        ssize_t n = 0;
        pollfd ready{.fd = fds[0], .events = POLLIN, .revents = 0};
        while (!at && poll(&ready, 1, 60'000) == 1 && (n = read(fds[0], buffer, sizeof buffer)) > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t line = 0, end = 0; (end = text.find('\n', line)) != std::string::npos; line = end + 1) {
                const std::string entry = text.substr(line, end - line);
                if (entry.starts_with(std::string(event) + " ")) {
                    at = std::stoll(entry.substr(std::strlen(event) + 1)) - start;
                }
            }
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(fds[0]);
    return at;
}

void compare(benchmark::State& state, std::vector<std::string> host, std::vector<std::string> peer, const char* event) {
    double host_total = 0;
    double peer_total = 0;
    for (auto _ : state) {
        auto host_ns = time_to(host, event);
        auto peer_ns = time_to(peer, event);
        if (!host_ns || !peer_ns) {
            state.SkipWithError("a program did not report");
            return;
        }
        state.SetIterationTime(static_cast<double>(*host_ns) / 1e9);
        host_total += static_cast<double>(*host_ns);
        peer_total += static_cast<double>(*peer_ns);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["host_ms"] = host_total / n / 1e6;
    state.counters["peer_ms"] = peer_total / n / 1e6;
    state.counters["ratio"] = host_total / peer_total;
}

void splash_drawn(benchmark::State& state) {
    compare(state, {"--child", "host"}, {"--child", "peer", "splashscreen_cube.html", "1200", "820"}, "drawn");
}

void main_page_loaded(benchmark::State& state) {
    compare(state, {"--child", "host"}, {"--child", "peer", "index.html", "1920", "1080"}, "loaded");
}

BENCHMARK(splash_drawn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(main_page_loaded)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        if (std::strcmp(argv[2], "host") == 0) {
            run_host();
        }
        if (argc == 6 && std::strcmp(argv[2], "peer") == 0) {
            run_peer(argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
        }
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
