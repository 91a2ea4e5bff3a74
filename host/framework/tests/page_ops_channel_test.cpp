/*
 * Calls the framework's operations the way a page does and checks what comes back to the page.
 * Each test builds an app, loads a window and has a script await `window.__FRAMEWORK__.invoke`; a
 * refusal arrives as a failed ScriptResult with its text. The scopes from `granted` point at the
 * fixture's own server, so its routes and redirects decide what an HTTP case meets. Dialog tests
 * start a GLib timer before the call, because the dialog is there only while that call waits.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtk/gtk.h>

#include "app_fixture.hpp"
#include "gtk/native.hpp"
#include "gtk_driving.hpp"

namespace framework::testing {
namespace {

class PageOps : public AppFixture {
protected:
    AppConfig granted() const {
        auto c = config();
        // These groups are granted whole, so a refusal comes from a scope or an argument and not
        // from a missing grant. `fs` is not in the list, and the `fs|read_text_file` case depends
        // on that.
        for (const char* group : {"os", "path", "dialog", "clipboard", "shell", "http"}) c.grants[group] = {"*"};
        c.scopes.shell_open = R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";
        c.scopes.shell_commands = {{"calc", "calc", {}}};
        c.scopes.http_allowed = {server_.url("127.0.0.1", "/api")};
        return c;
    }

    // Builder and app end with this method, so tests go on with the window handle alone. EXPECT is
    // used since gtest's ASSERT macros compile only in functions returning void.
    Window open_page() {
        Builder builder;
        auto app = build(builder, granted());
        auto window = app.window_builder("main", "./index.html").build();
        EXPECT_TRUE(window);
        EXPECT_TRUE(wait_loaded(*window));
        return *window;
    }

    // The arguments are pasted into the script as JSON, which reads as a JavaScript literal, so
    // quotes, line breaks and NUL inside a text arrive escaped. `op` goes between single quotes as
    // it is and must hold none itself.
    static ScriptResult invoke(const Window& window, std::string_view op, const nlohmann::ordered_json& args) {
        return run_script(window, fmt::format("return await window.__FRAMEWORK__.invoke('framework:{}', {})", op,
                                              args.dump()));
    }
};

TEST_F(PageOps, CallsOutsideTheScopesAreRefusedWithAText) {
    auto window = open_page();
    struct Case {
        const char* op;
        nlohmann::ordered_json args;
        const char* reason;
    };
    const Case cases[] = {
        {"shell|open", {{"path", "file:///etc/passwd"}}, "does not match"},
        {"shell|open", {{"path", "javascript:alert(1)"}}, "does not match"},
        {"shell|execute", {{"program", "sh"}, {"args", {"-c", "touch x"}}}, "not a command"},
        {"shell|execute", {{"program", "calc"}, {"args", {"--help"}}}, "does not take"},
        {"http|fetch", {{"url", server_.url("127.0.0.1", "/apix")}}, "outside"},
        {"http|fetch", {{"url", server_.url("127.0.0.1", "/api/../member.html")}}, "outside"},
        {"http|fetch", {{"url", server_.url("localhost", "/api/ping")}}, "outside"},
        {"http|fetch", {{"url", "file:///etc/passwd"}}, "not a valid"},
        {"http|fetch", {{"method", "GET"}}, "missing required argument `url`"},
        {"fs|read_text_file", {{"path", "/etc/passwd"}}, ""},
    };
    for (const auto& c : cases) {
        auto result = invoke(window, c.op, c.args);
        EXPECT_FALSE(result.ok) << c.op << " " << c.args.dump();
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.op << ": " << result.error;
    }
}

TEST_F(PageOps, GrantedGroupsWithoutScopesRefuseEverything) {
    auto config = granted();
    // The grants stay, so only the scopes can refuse here: `calc` and the `/api` address are the
    // very ones `granted` allows.
    config.scopes = {};
    Builder builder;
    auto app = build(builder, std::move(config));
    auto window = *app.window_builder("main", "./index.html").build();
    ASSERT_TRUE(wait_loaded(window));
    struct Case {
        const char* op;
        nlohmann::ordered_json args;
        std::string error;
    };
    const Case cases[] = {
        {"shell|open", {{"path", "https://example.com/"}}, "opening addresses is not allowed"},
        {"shell|execute", {{"program", "calc"}}, "`calc` is not a command this application may run"},
        {"http|fetch", {{"url", server_.url("127.0.0.1", "/api")}},
         "`" + server_.url("127.0.0.1", "/api") + "` is outside the addresses this application may request"},
    };
    for (const auto& c : cases) {
        auto result = invoke(window, c.op, c.args);
        EXPECT_FALSE(result.ok) << c.op;
        EXPECT_EQ(result.error, c.error);
    }
}

TEST_F(PageOps, HttpRequestInsideTheBaseIsAnsweredByTheServer) {
    server_.route("/api/ping", "pong", "text/plain");
    auto window = open_page();
    auto result = invoke(window, "http|fetch", {{"method", "get"}, {"url", server_.url("127.0.0.1", "/api/ping")}});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value["status"], 200);
    EXPECT_EQ(result.value["statusText"], "OK");
    EXPECT_EQ(result.value["body"], "pong");
    EXPECT_EQ(result.value["headers"]["content-type"], "text/plain");
}

TEST_F(PageOps, RedirectsAreFollowedOnlyInsideTheBase) {
    server_.route("/api/ping", "pong", "text/plain");
    // Both redirects start below `/api`, so the first request is allowed either way and only the
    // target differs: `/api/in` leads to `/api/ping` and its body, `/api/out` leads to
    // `/member.html` and fails the call.
    server_.redirect("/api/in", server_.url("127.0.0.1", "/api/ping"));
    server_.redirect("/api/out", server_.url("127.0.0.1", "/member.html"));
    auto window = open_page();
    auto inside = invoke(window, "http|fetch", {{"url", server_.url("127.0.0.1", "/api/in")}});
    ASSERT_TRUE(inside.ok) << inside.error;
    EXPECT_EQ(inside.value["body"], "pong");
    auto outside = invoke(window, "http|fetch", {{"url", server_.url("127.0.0.1", "/api/out")}});
    EXPECT_FALSE(outside.ok);
    EXPECT_NE(outside.error.find("outside"), std::string::npos) << outside.error;
}

TEST_F(PageOps, CalcRunsFromPathWithoutAShell) {
    const auto bin = home_ / "bin";
    std::filesystem::create_directories(bin);
    {
        // The inner block closes the stream before the script runs: its text is then flushed, and
        // Linux can refuse to execute a file still open for writing.
        std::ofstream script(bin / "calc");
        script << "#!/bin/sh\necho \"args=$#\"\n";
    }
    std::filesystem::permissions(bin / "calc", std::filesystem::perms::owner_all);
    const std::string old_path = std::getenv("PATH");
    // The test's folder goes in front so that its `calc` is found before an installed one.
    // `old_path` is a copy, since setenv may invalidate what getenv returned.
    setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
    auto window = open_page();
    auto result = invoke(window, "shell|execute", {{"program", "calc"}});
    // Restored before the first ASSERT, which on failure would leave the test and pass the changed
    // PATH on to later ones.
    setenv("PATH", old_path.c_str(), 1);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value["code"], 0);
    EXPECT_EQ(result.value["stdout"], "args=0\n");
}

TEST_F(PageOps, ConfirmIsAnsweredByTheDialogsOwnButton) {
    auto window = open_page();
    struct Seen {
        GtkWindow* owner = nullptr;
        bool modal = false;
        std::string accept_label;
        GtkMessageType type{};
    } seen;
    // The invoke below waits until the dialog is answered, so the answer has to come from a timer
    // started beforehand. It looks every 10 ms and ends itself after the click.
    const guint clicker = g_timeout_add(
        10,
        [](gpointer data) -> gboolean {
            auto shown = testing_gtk::toplevels_of(GTK_TYPE_MESSAGE_DIALOG);
            if (shown.empty()) return G_SOURCE_CONTINUE;
            auto* seen = static_cast<Seen*>(data);
            auto* dialog = GTK_DIALOG(shown.front());
            seen->owner = gtk_window_get_transient_for(GTK_WINDOW(dialog));
            seen->modal = gtk_window_get_modal(GTK_WINDOW(dialog));
            g_object_get(dialog, "message-type", &seen->type, nullptr);
            auto* accept = gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_OK);
            // Copied before the click, as the dialog and its label may be gone once the click is
            // handled.
            seen->accept_label = gtk_button_get_label(GTK_BUTTON(accept));
            gtk_button_clicked(GTK_BUTTON(accept));
            return G_SOURCE_REMOVE;
        },
        &seen);
    auto result = invoke(window, "dialog|confirm",
                         {{"message", "你确定要关闭吗?"}, {"title", "提示"}, {"kind", "warning"}, {"okLabel", "确定"},
                          {"cancelLabel", "取消"}});
    // If no dialog came up, the timer would still hold a pointer to this local. Removal by user
    // data merely finds nothing when the timer has already ended, where g_source_remove with the
    // old id would log a critical message.
    g_source_remove_by_user_data(&seen);
    (void)clicker;
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value, true);
    EXPECT_EQ(seen.owner, gtk::native_window(window));
    EXPECT_TRUE(seen.modal);
    EXPECT_EQ(seen.accept_label, "确定");
    EXPECT_EQ(seen.type, GTK_MESSAGE_WARNING);
}

TEST_F(PageOps, OpenDialogAnswersTheChosenFileOrNull) {
    const auto file = home_ / "cad.exe";
    std::ofstream(file) << "x";
    auto window = open_page();
    for (const bool accept : {true, false}) {
        // The timer reads this through its address, so it has to live until the response is sent;
        // the invoke of the same round waits for that.
        int response = accept ? GTK_RESPONSE_ACCEPT : GTK_RESPONSE_CANCEL;
        g_timeout_add(
            10,
            [](gpointer data) -> gboolean {
                auto shown = testing_gtk::toplevels_of(GTK_TYPE_FILE_CHOOSER_DIALOG);
                if (shown.empty()) return G_SOURCE_CONTINUE;
                // The chooser selects the default file once it has read the folder.
                gchar* selected = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(shown.front()));
                g_free(selected);
                // Accepting before the selection is there could answer without the file, so the
                // timer tries again in 10 ms.
                if (!selected) return G_SOURCE_CONTINUE;
                gtk_dialog_response(GTK_DIALOG(shown.front()), *static_cast<int*>(data));
                return G_SOURCE_REMOVE;
            },
            &response);
        auto result = invoke(window, "dialog|open",
                             {{"filters", {{{"name", "CAD程序"}, {"extensions", {"exe"}}}}},
                              {"defaultPath", file.string()}});
        ASSERT_TRUE(result.ok) << result.error;
        // Cancelling is a successful call with the value null, not an error.
        EXPECT_EQ(result.value, accept ? nlohmann::ordered_json(file.string()) : nlohmann::ordered_json(nullptr));
    }
}

TEST_F(PageOps, PlainQueriesAnswerAtOnce) {
    auto window = open_page();
    struct Case {
        const char* op;
        nlohmann::ordered_json args;
        nlohmann::ordered_json expected;
    };
    // join puts the parts together as `/a/b/../c` and resolves that to `/a/c`; basename drops the
    // given ending from `x.dxf`, which leaves `x`. Operations without arguments get `object()`,
    // since a default-made JSON value would be sent as `null`.
    const Case cases[] = {
        {"path|join", {{"paths", {"/a", "b/", "../c"}}}, "/a/c"},
        {"path|basename", {{"path", "/d/x.dxf"}, {"ext", ".dxf"}}, "x"},
        {"path|dirname", {{"path", "/d/x.dxf"}}, "/d"},
        {"path|app_config_dir", nlohmann::ordered_json::object(), (home_ / "config" / "org.example.fwtest").string()},
        {"os|platform", nlohmann::ordered_json::object(), "linux"},
        {"app|name", nlohmann::ordered_json::object(), "Test App"},
        {"app|version", nlohmann::ordered_json::object(), "0.1.0"},
    };
    for (const auto& c : cases) {
        auto result = invoke(window, c.op, c.args);
        ASSERT_TRUE(result.ok) << c.op << ": " << result.error;
        EXPECT_EQ(result.value, c.expected) << c.op;
    }
    EXPECT_FALSE(invoke(window, "path|dirname", {{"path", "/"}}).ok);
}

// A line break in a method or a header would end its line on the wire and start another.
TEST_F(PageOps, LineBreaksAndNulInAMethodOrHeaderAreRefusedAndNothingIsSent) {
    server_.route("/api/ping", "pong", "text/plain");
    auto window = open_page();
    const auto url = server_.url("127.0.0.1", "/api/ping");
    // The texts with NUL are built with their length, 5 for `GET\0X` and 3 for `1\0X`, as the
    // plain literal would end at the NUL.
    const nlohmann::ordered_json cases[] = {
        {{"url", url}, {"method", "GET /api/ping HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\nGET"}},
        {{"url", url}, {"method", std::string("GET\0X", 5)}},
        {{"url", url}, {"headers", {{"X-A\r\nX-Injected", "1"}}}},
        {{"url", url}, {"headers", {{"X-A", "1\nX-Injected: 2"}}}},
        {{"url", url}, {"headers", {{"X-A", "1\rX-Injected: 2"}}}},
        {{"url", url}, {"headers", {{"X-A", std::string("1\0X", 3)}}}},
    };
    for (const auto& args : cases) {
        auto result = invoke(window, "http|fetch", args);
        EXPECT_FALSE(result.ok) << args.dump();
        EXPECT_NE(result.error.find("may not hold CR, LF or NUL"), std::string::npos) << result.error;
    }
    EXPECT_TRUE(server_.requests().empty());
    // An ordinary header passes, so the refusals above are due to the characters and not to
    // sending headers at all.
    EXPECT_TRUE(invoke(window, "http|fetch", {{"url", url}, {"headers", {{"X-A", "1"}}}}).ok);
}

// What a page of another site tries on the clipboard as it loads, without the user's doing.
constexpr std::string_view clipboard_page = R"(<!doctype html><html><body><textarea id="a"></textarea><script>
window.tried = (async () => {
  const refused = (e) => 'refused: ' + e.name;
  const area = document.getElementById('a');
  area.focus();
  const pasted = document.execCommand('paste');
  const before = area.value;
  const read = await navigator.clipboard.readText().then((t) => t, refused);
  area.value = 'overwritten';
  area.select();
  const copied = document.execCommand('copy');
  const wrote = await navigator.clipboard.writeText('overwritten').then(() => 'written', refused);
  return { pasted, before, read, copied, wrote };
})();
</script></body></html>)";

// Pages of any site, in any window, reach the clipboard only through the granted operations.
TEST_F(PageOps, PagesCannotReachTheClipboardOnTheirOwn) {
    server_.route("/clipboard.html", std::string(clipboard_page));
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    // A known text put there first shows access of either kind: a page that could read would
    // return it, one that could write would replace it.
    gtk_clipboard_set_text(clipboard, "the user's secret", -1);
    Builder builder;
    auto app = build(builder, granted());
    auto window = app.window_builder("news", server_.url("127.0.0.1", "/clipboard.html")).build();
    ASSERT_TRUE(window);
    ASSERT_TRUE(wait_loaded(*window));

    // The page keeps its attempts as a promise, so this works whether or not they have finished by
    // now.
    auto tried = run_script(*window, "return await window.tried");
    ASSERT_TRUE(tried.ok) << tried.error;
    EXPECT_EQ(tried.value, (nlohmann::ordered_json{{"pasted", false},
                                                   {"before", ""},
                                                   {"read", "refused: NotAllowedError"},
                                                   {"copied", false},
                                                   {"wrote", "refused: NotAllowedError"}}));
    // The clipboard itself is asked, beyond what the page reported. The text is newly allocated
    // and may be null, which EXPECT_STREQ turns into a failure.
    gchar* text = gtk_clipboard_wait_for_text(clipboard);
    EXPECT_STREQ(text, "the user's secret");
    g_free(text);
}

TEST_F(PageOps, ClipboardKeepsWrittenText) {
    auto window = open_page();
    ASSERT_TRUE(invoke(window, "clipboard|write_text", {{"text", "重量 12.5 kg"}}).ok);
    auto read = invoke(window, "clipboard|read_text", nlohmann::ordered_json::object());
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.value, "重量 12.5 kg");
}

}  // namespace
}  // namespace framework::testing
