/*
 * Sets up what the window tests run in and drives it: assets compressed on the spot, a private
 * home, an application built from them, and scripts run in its pages. SetUp must come before
 * build, since it points the environment at the temporary home and fills the assets and server.
 * Web view calls are asynchronous, so run_script and wait_loaded pump the loop until a condition
 * holds. Built applications stay in apps_ so that TearDown can destroy their windows.
 */
#include "app_fixture.hpp"

#include <cstdlib>

#include <brotli/encode.h>
#include <gtk/gtk.h>

#include "child_process.hpp"
#include "gtk/native.hpp"

namespace framework::testing {

void TestAssets::add(std::string key, std::string content) {
    // Starts at Brotli's upper bound for the content; size goes in as the room available and comes
    // back as the bytes written, to which the buffer is then cut.
    std::string out(BrotliEncoderMaxCompressedSize(content.size()), '\0');
    std::size_t size = out.size();
    BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                          reinterpret_cast<const std::uint8_t*>(content.data()), &size,
                          reinterpret_cast<std::uint8_t*>(out.data()));
    out.resize(size);
    files_.push_back({std::move(key), std::move(out), content.size()});
}

AssetSet TestAssets::set() {
    // Sorting moves the strings, and a short string keeps its bytes inside itself, so the entries'
    // pointers must be taken afterwards. Adding files later can move them again.
    std::ranges::sort(files_, {}, &File::key);
    entries_.clear();
    for (const auto& [key, data, unpacked_size] : files_) {
        entries_.push_back({key, reinterpret_cast<const unsigned char*>(data.data()), data.size(), unpacked_size});
    }
    return AssetSet(entries_);
}

namespace {

struct Pending {
    bool done = false;
    ScriptResult result;
};

void script_done(GObject* view, GAsyncResult* res, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), res, &error);
    if (value == nullptr) {
        pending->result = {false, nullptr, error ? error->message : "script failed"};
        g_clear_error(&error);
    } else {
        char* text = jsc_value_to_string(value);
        // With exceptions off, text that is not JSON gives a discarded value, which is no object,
        // so result keeps its failed default.
        auto answer = nlohmann::ordered_json::parse(text, nullptr, false);
        g_free(text);
        g_object_unref(value);
        if (answer.is_object() && answer.value("ok", false)) {
            pending->result = {true, answer.value("value", nlohmann::ordered_json()), {}};
        } else if (answer.is_object()) {
            pending->result = {false, nullptr, answer.value("error", std::string())};
        }
    }
    pending->done = true;
}

}  // namespace

ScriptResult run_script(const Window& window, const std::string& body) {
    // body becomes an async function, so it may return and await: "return 1 + 1;" comes back as ok
    // with value 2. undefined is turned into null, because JSON.stringify would leave the key out.
    // The closing text follows on the same line, so body must not end in a // comment.
    auto wrapped = fmt::format(
        "try {{ const value = await (async () => {{ {} }})();"
        " return JSON.stringify({{ ok: true, value: value === undefined ? null : value }}); }}"
        " catch (e) {{ return JSON.stringify({{ ok: false, error: typeof e === 'string' ? e : String(e) }}); }}",
        body);
    Pending pending;
    webkit_web_view_call_async_javascript_function(gtk::native_web_view(window), wrapped.c_str(), -1, nullptr,
                                                   nullptr, nullptr, nullptr, script_done, &pending);
    if (!pump_until([&] { return pending.done; })) {
        return {false, nullptr, "script timed out"};
    }
    return pending.result;
}

bool wait_loaded(const Window& window) {
    auto* view = gtk::native_web_view(window);
    // A view that has not begun to load also reports that it is not loading, so an address is
    // required too.
    return pump_until([&] { return !webkit_web_view_is_loading(view) && webkit_web_view_get_uri(view) != nullptr; });
}

void AppFixture::SetUp() {
    // A death test's child makes its home inside its parent's, which the parent removes as it
    // ends, after the helpers of both: the child's come to the parent when the child ends.
    if (const char* parent = std::getenv("FW_TEST_HOME"); parent && ::testing::internal::InDeathTestChild()) {
        home_ = std::filesystem::path(parent) / fmt::format("child-{}", ::getpid());
    } else {
        home_ = std::filesystem::temp_directory_path() /
                fmt::format("fw-test-{}-{}", ::getpid(), ::testing::UnitTest::GetInstance()->random_seed() + rand());
        setenv("FW_TEST_HOME", home_.c_str(), 1);
        adopt_orphans();
        remove_at_exit(home_);
    }
    std::filesystem::create_directories(home_);
    setenv("HOME", home_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
    assets_.add("/index.html", std::string(listening_page));
    assets_.add("/other.html", std::string(listening_page));
    assets_.add("/style.css", "body { color: red; }");
    std::string binary;
    for (int i = 0; i < 3000; ++i) {
        // 7919 is odd, so any 256 bytes in a row hold every value once, starting 0, 239, 222. The
        // file thus contains zeros and bytes that are not UTF-8.
        binary.push_back(static_cast<char>((i * 7919) % 256));
    }
    assets_.add("/img/blob.png", binary);
    server_.route("/member.html", std::string(listening_page));
    server_.route("/elsewhere.html", std::string(listening_page));
}

void AppFixture::TearDown() {
    for (auto& app : apps_) {
        for (auto& w : app.handle().windows()) {
            if (auto* native = gtk::native_window(w)) {
                gtk_widget_destroy(GTK_WIDGET(native));
            }
        }
    }
    // Lets work queued by the destroyed windows run while the fixture's members still exist.
    pump_for(std::chrono::milliseconds(20));
}

AppConfig AppFixture::config() const {
    AppConfig c;
    c.product_name = "Test App";
    c.version = "0.1.0";
    c.identifier = "org.example.fwtest";
    c.grants = {{"window", {"*"}}, {"process", {"restart", "exit"}}, {"fs", {}}};
    c.security.scheme = "fwtest";
    c.security.host = "localhost";
    c.security.remote_access = {{"127.0.0.1", {"report_window"}}};
    return c;
}

App AppFixture::build(Builder& builder) { return build(builder, config()); }

App AppFixture::build(Builder& builder, AppConfig config) {
    auto app = builder.build(Context{std::move(config), assets_.set(), {}, {}});
    // error() may be read just when the build failed, hence the choice inside the message.
    EXPECT_TRUE(app) << (app ? "" : app.error().message);
    apps_.push_back(*app);
    return *app;
}

}  // namespace framework::testing
