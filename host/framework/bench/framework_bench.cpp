// The framework against the floor of the stack under it, in the same web context:
// - a command's round trip from a page against a bare WebKit script message handler whose reply
//   is a string, and against the page asking a local HTTP server that keeps its connections open;
// - the whole asset set fetched by a page against the same files served uncompressed from disk.
// The asset set is compressed here from a folder of web pages, by default the web application's
// build output.
//
// xvfb-run -a -s "-screen 0 2560x1600x24" bench_framework [--rounds=N] [--pages=DIR]

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <framework/application.hpp>

#include "app_fixture.hpp"
#include "benchmark_side.hpp"
#include "gtk/compositing.hpp"
#include "gtk/native.hpp"
#include "keep_alive_server.hpp"
#include "rounds.hpp"

namespace framework::bench {
namespace {

namespace fs = std::filesystem;
using testing::TestAssets;
using testing_gtk::pump_until;

// One script makes this many calls, which spreads the cost of starting it. The same number is
// passed on as the item count, so the result is a time per call.
constexpr int calls_per_iteration = 50;

// Runs body (an async function body) in the page; the error text when it threw or timed out.
std::optional<std::string> evaluate(WebKitWebView* view, const std::string& body) {
    struct Pending {
        bool done = false;
        std::optional<std::string> error;
    } pending;
    // The call returns at once and its callback runs from the main loop, so the loop is pumped
    // below until done is set. WebKit waits for the promise of the async body before it calls
    // back.
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            auto& p = *static_cast<Pending*>(data);
            GError* error = nullptr;
            // Null stands for an exception or a rejected promise, with the text in error. A value
            // is owned here and released unread, since only the completion counts.
            JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
            if (value == nullptr) {
                p.error = error != nullptr ? error->message : "the script failed";
                g_clear_error(&error);
            } else {
                g_object_unref(value);
            }
            p.done = true;
        },
        &pending);
    if (!pump_until([&] { return pending.done; }, std::chrono::seconds(60))) {
        return "the script timed out";
    }
    return pending.error;
}

// The bare peer of the command channel: the reply is the answer's text, nothing more.
gboolean reply_pong(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
    // The text includes the JSON quotes, six characters in all, the same bytes that the /ping
    // route serves. TRUE tells WebKit that the message has been answered.
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), R"("pong")");
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

// Holds what the benchmarks share: a temporary home, the asset set, the HTTP server, the
// application and three views. One view is on the framework's own page, one is a framework window
// on the disk scheme and one is a plain WebKit view. The constructor leaves them loaded, so that a
// measurement covers only its script.
class Bench {
public:
    explicit Bench(fs::path pages) : pages_(std::move(pages)) {
        // mkdtemp replaces the X characters in place and returns the same buffer, so name has to
        // be writable and outlive the copy into home_.
        std::string name = (fs::temp_directory_path() / "fw-bench-XXXXXX").string();
        home_ = ::mkdtemp(name.data());
        for (const char* dir : {"config", "data", "cache"}) {
            fs::create_directories(home_ / dir);
        }
        // Set before the application is built, so that folders looked up through these variables
        // lie in the temporary home.
        setenv("HOME", home_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (home_ / "cache").c_str(), 1);
        server_.route("/ping", R"("pong")", "application/json");

        // Collected in the same walk that fills the asset set, so the script of fetch_all asks for
        // exactly the files that were added.
        nlohmann::ordered_json keys = nlohmann::ordered_json::array();
        for (const auto& file : fs::recursive_directory_iterator(pages_)) {
            if (file.is_regular_file()) {
                std::ifstream in(file.path(), std::ios::binary);
                const std::string key = "/" + fs::relative(file.path(), pages_).string();
                assets_.add(key, std::string(std::istreambuf_iterator<char>(in), {}));
                keys.push_back(key);
            }
        }
        keys_json_ = keys.dump();

        AppConfig config;
        config.product_name = "bench";
        config.version = "1";
        config.identifier = "org.example.fwbench";
        config.security.scheme = "fwbench";
        Builder builder;
        builder.invoke_handler([](Invoke call) { call.responder.resolve("pong"); });
        app_ = builder.build(Context{config, assets_.set(), {}, {}}).value();
        window_ = app_->window_builder("main", "./no-such-page.html").build().value();
        testing::wait_loaded(*window_);
        auto* context = webkit_web_view_get_context(gtk::native_web_view(*window_));
        // Registered before the disk window and the bare view load their addresses in this scheme.
        // The handler keeps this pointer, so the object must stay where it is; copying is deleted.
        webkit_web_context_register_uri_scheme(context, "disk", serve_from_disk, this, nullptr);
        disk_window_ = app_->window_builder("disk", "disk://localhost/no-such-page.html").build().value();
        testing::wait_loaded(*disk_window_);
        bare_view_ = bare_web_view(context);
    }

    // The bare view's window is not one of the application's, so it is destroyed on its own. All
    // windows go while the server and the page folder still exist, and the short pump lets the
    // loop handle their end before the home is removed.
    ~Bench() {
        gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(bare_view_)));
        for (auto& w : app_->handle().windows()) {
            gtk_widget_destroy(GTK_WIDGET(gtk::native_window(w)));
        }
        testing_gtk::pump_for(std::chrono::milliseconds(100));
        std::error_code ec;
        fs::remove_all(home_, ec);
    }
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    // Every iteration runs the whole script once. 10 iterations of 50 items count as 500, from
    // which the library works out the rate that benchmark_side inverts. After an error the count
    // is left unset.
    void run(benchmark::State& state, WebKitWebView* view, const std::string& body, int items) {
        for (auto _ : state) {
            if (auto error = evaluate(view, body)) {
                state.SkipWithError(error->c_str());
                return;
            }
        }
        state.SetItemsProcessed(state.iterations() * items);
    }

    WebKitWebView* page() const { return gtk::native_web_view(*window_); }
    WebKitWebView* disk_page() const { return gtk::native_web_view(*disk_window_); }
    WebKitWebView* bare_page() const { return bare_view_; }
    std::string ping_url() const { return server_.url("/ping"); }

    // Every file of the set, fetched from the page's own origin.
    std::string fetch_all() const {
        // Doubled braces are fmt's form of a single one; the list of keys fills the remaining
        // pair. Keys start with "/", so the page that runs the script decides which scheme serves
        // them. no-store makes each iteration load the files again, and arrayBuffer waits for the
        // whole body.
        return fmt::format(R"(let total = 0;
            for (const key of {}) total += (await (await fetch(key, {{cache: 'no-store'}})).arrayBuffer()).byteLength;
            return total)",
                           keys_json_);
    }

private:
    static void serve_from_disk(WebKitURISchemeRequest* request, gpointer data) {
        const auto& bench = *static_cast<Bench*>(data);
        // The leading slash is dropped because appending an absolute path would replace pages_:
        // "/js/app.js" becomes js/app.js below it.
        const auto path = bench.pages_ / std::string(webkit_uri_scheme_request_get_path(request)).substr(1);
        gchar* contents = nullptr;
        gsize size = 0;
        // A file that cannot be read is answered with an empty document, which gives the disk
        // windows a page to run scripts in.
        if (!g_file_get_contents(path.c_str(), &contents, &size, nullptr)) {
            contents = g_strdup("<!doctype html>");
            size = std::strlen(contents);
        }
        // The stream takes over contents and releases it with g_free, which fits both ways it was
        // allocated.
        auto* stream = g_memory_input_stream_new_from_data(contents, static_cast<gssize>(size), g_free);
        auto* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
        webkit_uri_scheme_response_set_content_type(response, std::string(content_type_of(path.string())).c_str());
        webkit_uri_scheme_request_finish_with_response(request, response);
        g_object_unref(response);
        g_object_unref(stream);
    }

    // A plain web view in the framework's web context, drawn as the framework's are, on an empty
    // page of the disk scheme.
    static WebKitWebView* bare_web_view(WebKitWebContext* context) {
        auto* content = webkit_user_content_manager_new();
        // The name "bare" has to agree in three places: here, in the signal's detail below and in
        // the script's messageHandlers.bare.
        webkit_user_content_manager_register_script_message_handler_with_reply(content, "bare", nullptr);
        g_signal_connect(content, "script-message-with-reply-received::bare", G_CALLBACK(reply_pong), nullptr);
        auto* settings = webkit_settings_new();
        if (compositing_left_off()) {
            webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        }
        auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                                  content, "settings", settings, nullptr));
        // The view holds its own references to both objects. The view itself is owned by the
        // window it is put in, so destroying that window ends it.
        g_object_unref(settings);
        g_object_unref(content);
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
        gtk_widget_show_all(window);
        webkit_web_view_load_uri(view, "disk://localhost/no-such-page.html");
        // Loading needs the main loop; pumping here keeps it out of the first measurement.
        pump_until([&] { return !webkit_web_view_is_loading(view); });
        return view;
    }

    // Members are destroyed from the last to the first, so the windows and the application go
    // before the server and the asset set.
    fs::path pages_;
    fs::path home_;
    TestAssets assets_;
    KeepAliveServer server_;
    std::string keys_json_;
    std::optional<App> app_;
    std::optional<Window> window_;
    std::optional<Window> disk_window_;
    WebKitWebView* bare_view_ = nullptr;
};

// Benchmark functions receive nothing but their state, so they reach the fixture through this
// pointer. main sets it before the first round.
Bench* bench = nullptr;

// The await in the call makes each one wait for the one before: "await f()" becomes "for (let i =
// 0; i < 50; ++i) await f(); return 0".
std::string repeated(std::string_view call) {
    return fmt::format("for (let i = 0; i < {}; ++i) {}; return 0", calls_per_iteration, call);
}

void framework_command(benchmark::State& state) {
    bench->run(state, bench->page(), repeated("await window.__FRAMEWORK__.invoke('ping')"), calls_per_iteration);
}

void bare_webkit_reply(benchmark::State& state) {
    bench->run(state, bench->bare_page(), repeated("await window.webkit.messageHandlers.bare.postMessage('ping')"),
               calls_per_iteration);
}

// Sent from the framework's page; json() reads and parses the whole reply before the next request
// starts.
void local_http(benchmark::State& state) {
    bench->run(state, bench->page(), repeated(fmt::format("await (await fetch('{}')).json()", bench->ping_url())),
               calls_per_iteration);
}

// The item count of 1 makes the figure the time of the whole set, not of one file.
void asset_set(benchmark::State& state) { bench->run(state, bench->page(), bench->fetch_all(), 1); }

void files_from_disk(benchmark::State& state) { bench->run(state, bench->disk_page(), bench->fetch_all(), 1); }

// WebKit does much of the work in other processes, which this process's CPU time would leave out.
// Real time also adds "/real_time" to each name, which is why the patterns in main end in a slash.
BENCHMARK(framework_command)->UseRealTime();
BENCHMARK(bare_webkit_reply)->UseRealTime();
BENCHMARK(local_http)->UseRealTime();
BENCHMARK(asset_set)->UseRealTime();
BENCHMARK(files_from_disk)->UseRealTime();

}  // namespace
}  // namespace framework::bench

int main(int argc, char** argv) {
    using namespace framework::bench;
    // Unlike gtk_init, this returns when there is no display, so the hint can be printed.
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "no display: run under xvfb-run\n");
        return 1;
    }
    stop_on_signals();
    const int rounds = rounds_option(argc, argv, 11);
    const fs::path pages = take_option(argc, argv, "--pages").value_or(FRAMEWORK_BENCH_PAGES);
    benchmark::Initialize(&argc, argv);
    fmt::print("{}; pages from {}\n", load_text(), pages.string());
    // Built after GTK is ready, because the constructor opens windows and runs the main loop.
    bench = new Bench(pages);
    const auto round_trip = run_rounds(rounds, {{"framework", benchmark_side("^framework_command/")},
                                                {"bare WebKit", benchmark_side("^bare_webkit_reply/")},
                                                {"keep-alive HTTP", benchmark_side("^local_http/")}});
    // Measures are in seconds, so 1e6 gives microseconds: 0.0002 s is 200 µs.
    constexpr Unit per_call{"µs a call", 1e6};
    print_ratio("command round trip", round_trip, 0, 1, per_call);
    print_ratio("command round trip", round_trip, 0, 2, per_call);
    const auto assets = run_rounds(rounds, {{"asset set", benchmark_side("^asset_set/")},
                                            {"files from disk", benchmark_side("^files_from_disk/")}});
    print_ratio("whole asset set fetched", assets, 0, 1, milliseconds);
    // A plain pointer is not cleaned up at exit; the destructor closes the windows and removes the
    // temporary home.
    delete bench;
    fmt::print("{}\n", load_text());
    return framework::bench::stopped() ? 1 : 0;
}
