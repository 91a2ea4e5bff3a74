/*
 * Runs scripts in the pages of a built application and checks what comes back from the host:
 * answers, refusals, events and served files. Most tests build the application with one shared
 * command handler, open a window and call window.__FRAMEWORK__ from inside the page. The handler
 * counts the calls that reach it, so a test can tell a refusal made before the host's code from an
 * answer given by it. Which page may call depends on the host in its address together with the
 * label of its window, so tests vary one and hold the other. Waits go through pump_until or
 * pump_for, and where the absence of something is tested, a later event or a fixed time marks when
 * to look.
 */
#include <atomic>
#include <thread>

#include "app_fixture.hpp"

#include <framework/tasks.hpp>

#include "app_core.hpp"
#include "gtk/native.hpp"

namespace framework::testing {
namespace {

// Relies on AppFixture for the asset set, the test server and the configuration. The fixture adds
// one command handler with a known behaviour per command name, and the count of calls that got as
// far as that handler.
class CommandChannel : public AppFixture {
protected:
    // An application whose host commands echo, reject, answer late or never.
    App echo_app() {
        // The handler captures this for the counter, so the application it goes into must not
        // outlive the fixture; the tests keep theirs as a local variable.
        Builder builder;
        builder.invoke_handler([this](Invoke call) {
            ++host_calls_;
            if (call.command == "echo") {
                // The label is sent back as well as the arguments, so a test sees which window the
                // host took the call to come from.
                call.responder.resolve({{"args", call.args}, {"window", call.window.label()}});
            } else if (call.command == "refuse") {
                call.responder.reject("refused by the host");
            } else if (call.command == "from_worker") {
                // The responder is captured by copy, so the answer can still be given after this
                // handler has returned.
                spawn([responder = call.responder] { responder.resolve("worker answer"); });
            } else if (call.command == "twice") {
                // Three answers to one call: the page must get the first, and neither the second
                // value nor the rejection may change it.
                call.responder.resolve(1);
                call.responder.resolve(2);
                call.responder.reject("three");
            }
            // any other command is dropped unanswered
        });
        return build(builder);
    }

    // Returns once the page has loaded, so a script run right afterwards finds the page's own
    // variables and the interface. The checks are EXPECT because gtest's ASSERT macros cannot be
    // used in a function that returns a value.
    Window open(App& app, std::string label, std::string url) {
        auto window = app.window_builder(std::move(label), std::move(url)).build();
        EXPECT_TRUE(window);
        EXPECT_TRUE(wait_loaded(*window));
        return *window;
    }

    // Goes up for each call that reaches the handler, whatever its name, dropped ones included.
    // Framework operations and refused calls leave it alone, which is what the tests compare it
    // for.
    std::atomic<int> host_calls_{0};
};

TEST_F(CommandChannel, AssetPageCallsAreAnsweredExactlyOnce) {
    auto app = echo_app();
    auto window = open(app, "main", "./index.html");

    auto echo = run_script(window, "return await window.__FRAMEWORK__.invoke('echo', {a: [1, 'x']})");
    ASSERT_TRUE(echo.ok) << echo.error;
    // Objects in an ordered_json compare with the order of their keys, so args has to stand before
    // window here, as the handler writes them.
    EXPECT_EQ(echo.value, (nlohmann::ordered_json{{"args", {{"a", {1, "x"}}}}, {"window", "main"}}));

    auto refused = run_script(window, "return await window.__FRAMEWORK__.invoke('refuse')");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "refused by the host");

    auto late = run_script(window, "return await window.__FRAMEWORK__.invoke('from_worker')");
    EXPECT_TRUE(late.ok) << late.error;
    EXPECT_EQ(late.value, "worker answer");

    auto twice = run_script(window, "return await window.__FRAMEWORK__.invoke('twice')");
    EXPECT_TRUE(twice.ok);
    EXPECT_EQ(twice.value, 1);

    // No branch of the handler knows this name, so it returns without touching the responder. The
    // page's promise must then be rejected with the command's name rather than stay pending.
    auto dropped = run_script(window, "return await window.__FRAMEWORK__.invoke('dropped')");
    EXPECT_FALSE(dropped.ok);
    EXPECT_EQ(dropped.error, "command dropped ended without an answer");
}

// The channel reads a call's name out of the message's text itself, escapes and all.
TEST_F(CommandChannel, NamesArriveAsTheyWereSent) {
    auto app = echo_app();
    auto window = open(app, "main", "./index.html");
    struct Case {
        // A JavaScript string literal, quotes included, pasted into the script as it stands. The
        // raw C++ string keeps its backslashes for the page to interpret.
        const char* literal;  // as the page writes it
        const char* name;
    };
    // The handler drops all of these names, so the error text hands back the name as the host read
    // it. For example 'back\\slash' is back\slash in the page, is escaped again in the JSON
    // message, and must come out with one backslash.
    for (auto c : {Case{R"('plain')", "plain"}, Case{R"('say "hi"')", R"(say "hi")"},
                   Case{R"('back\\slash')", R"(back\slash)"}, Case{R"('读取 配置')", "读取 配置"},
                   Case{R"('tab\tand\nline\u00e9')", "tab\tand\nline\u00e9"}}) {
        auto result = run_script(window, fmt::format("return await window.__FRAMEWORK__.invoke({}, {{k: [1]}})", c.literal));
        EXPECT_EQ(result.error, fmt::format("command {} ended without an answer", c.name)) << c.literal;
    }
}

TEST_F(CommandChannel, ScriptInterfaceKnowsItsWindowAndIsGlobal) {
    auto app = echo_app();
    auto window = open(app, "some_label", "./other.html");
    auto label = run_script(window, "return window.__FRAMEWORK__.windowLabel");
    EXPECT_EQ(label.value, "some_label");
}

// Both windows show the same page from the same host, so the label alone makes the difference
// between them.
TEST_F(CommandChannel, MemberSitePageMayCallOnlyInReportWindow) {
    auto app = echo_app();
    auto report = open(app, "report_window", server_.url("127.0.0.1", "/member.html"));
    auto other = open(app, "news_window", server_.url("127.0.0.1", "/member.html"));

    auto allowed = run_script(report, "return await window.__FRAMEWORK__.invoke('echo', {})");
    EXPECT_TRUE(allowed.ok) << allowed.error;
    auto op = run_script(report, "return await window.__FRAMEWORK__.invoke('framework:window|is_visible')");
    EXPECT_TRUE(op.ok) << op.error;

    // One by now, from the echo above; the is_visible operation was answered without the handler.
    // The two refusals below must not add to it.
    int before = host_calls_;
    auto refused = run_script(other, "return await window.__FRAMEWORK__.invoke('echo', {})");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, "command echo refused: this page may not call the application");
    auto refused_op = run_script(other, "return await window.__FRAMEWORK__.invoke('framework:window|close')");
    EXPECT_FALSE(refused_op.ok);
    EXPECT_EQ(host_calls_, before);
    // The refused close must also have had no effect, not merely have reported an error.
    EXPECT_TRUE(other.is_alive());
}

TEST_F(CommandChannel, OtherSitesMayCallNothingInAnyWindow) {
    auto app = echo_app();
    // The server is the same one that serves the member page, reached by another host name. It
    // must be refused even in report_window, where the member site's page may call.
    for (const char* label : {"report_window", "main"}) {
        auto window = open(app, label, server_.url("localhost", "/elsewhere.html"));
        auto refused = run_script(window, "return await window.__FRAMEWORK__.invoke('echo', {})");
        EXPECT_FALSE(refused.ok) << label;
        EXPECT_EQ(refused.error, "command echo refused: this page may not call the application");
        auto hide = run_script(window, "return await window.__FRAMEWORK__.invoke('framework:window|hide')");
        EXPECT_FALSE(hide.ok);
        // Shows that the refused hide was not carried out before its error was sent.
        EXPECT_TRUE(window.is_visible().value());
        gtk_widget_destroy(GTK_WIDGET(gtk::native_window(window)));
    }
    EXPECT_EQ(host_calls_, 0);
}

// Reading, copying and writing a value recurse per level: a deep message once ended the host.
TEST_F(CommandChannel, DeepOrHugeMessagesAreRefusedAndTheApplicationGoesOn) {
    auto app = echo_app();
    auto window = open(app, "main", "./index.html");
    struct Case {
        const char* script;
        const char* error;  // null: answered
    };
    // The 20000 nested arrays pass the depth limit, and 9 * 1024 * 1024 = 9437184 characters pass
    // the size limit of 8388608 bytes. The last case has 250 arrays, which with the objects around
    // them still stay within 256 levels. It returns just the window label, so the deep value need
    // not travel on in the script's result.
    for (auto c : {Case{"let v = []; for (let i = 0; i < 20000; ++i) v = [v];"
                        " return await window.__FRAMEWORK__.emit('ping', v);",
                        "call refused: the message is nested deeper than 256 levels"},
                   Case{"return await window.__FRAMEWORK__.invoke('echo', {text: 'x'.repeat(9 * 1024 * 1024)});",
                        "call refused: the message is larger than 8388608 bytes"},
                   Case{"let v = 1; for (let i = 0; i < 250; ++i) v = [v];"
                        " return (await window.__FRAMEWORK__.invoke('echo', {v})).window;",
                        nullptr}}) {
        auto result = run_script(window, c.script);
        if (c.error == nullptr) {
            EXPECT_TRUE(result.ok) << result.error;
            EXPECT_EQ(result.value, "main");
        } else {
            EXPECT_EQ(result.error, c.error);
        }
    }
    // Just the last case got through to the handler; the two refused messages never did.
    EXPECT_EQ(host_calls_, 1);
}

// WebKit shows these addresses; the text after "://" in them names no site.
TEST_F(CommandChannel, AddressesWithoutAnAuthorityAreNeverTheMemberSite) {
    auto app = echo_app();
    for (const char* address : {"data:text/html,<p>x</p>#://127.0.0.1/member.html", "about:blank#://127.0.0.1/"}) {
        // The label is the one from which the member site may call, so the refusal can only come
        // from the address.
        auto window = open(app, "report_window", address);
        auto refused = run_script(window, "return await window.__FRAMEWORK__.invoke('echo', {})");
        EXPECT_EQ(refused.error, "command echo refused: this page may not call the application") << address;
        // The next pass opens a window with the same label, so this one is taken away first.
        gtk_widget_destroy(GTK_WIDGET(gtk::native_window(window)));
    }
    EXPECT_EQ(host_calls_, 0);
}

TEST_F(CommandChannel, OperationsNeedTheirGroupsGrant) {
    auto app = echo_app();
    auto window = open(app, "main", "./index.html");
    struct Case {
        const char* command;
        const char* error;  // null: answered
    };
    // The group's grant is looked at before the operation's name: an unknown group gets the same
    // answer as a known one without a grant, and "no such operation" appears only inside the
    // granted window group. The last two names lack the bar or the group and are refused for their
    // form.
    for (auto c : {Case{"framework:window|is_visible", nullptr},
                   Case{"framework:fs|read_text_file", "operation fs|read_text_file refused: not granted to pages"},
                   Case{"framework:nosuch|thing", "operation nosuch|thing refused: not granted to pages"},
                   Case{"framework:process|kill", "operation process|kill refused: not granted to pages"},
                   Case{"framework:window|no_such_op", "operation window|no_such_op refused: no such operation"},
                   Case{"framework:window", "operation framework:window refused: expected framework:<group>|<operation>"},
                   Case{"framework:|show", "operation framework:|show refused: expected framework:<group>|<operation>"}}) {
        auto result = run_script(window, fmt::format("return await window.__FRAMEWORK__.invoke('{}', {{path: '/etc/passwd'}})", c.command));
        if (c.error == nullptr) {
            EXPECT_TRUE(result.ok) << c.command << ": " << result.error;
        } else {
            EXPECT_FALSE(result.ok) << c.command;
            EXPECT_EQ(result.error, c.error);
        }
    }
    // Zero although is_visible was answered: names that begin with "framework:" do not reach the
    // application's handler, whether granted or refused.
    EXPECT_EQ(host_calls_, 0);
}

TEST_F(CommandChannel, MessagesWithoutTheInterfacesTokenAreRefused) {
    auto app = echo_app();
    auto window = open(app, "main", "./index.html");
    // In turn: a wrong token, no token, text that is not JSON, and an object where a string is
    // expected. All four must get the same refusal.
    for (const char* message : {"JSON.stringify({t: 'guess', cmd: 'echo', args: {}})",
                                "JSON.stringify({cmd: 'echo', args: {}})", "'not json'",
                                "{t: 'guess', cmd: 'echo', args: {}}"}) {
        // Posts straight to WebKit's message handler, past the interface. The promise resolves
        // even for a refused message, since the refusal is an error member in the returned JSON
        // text; hence forged.ok is true below.
        auto forged = run_script(window, fmt::format(R"(
            const text = await window.webkit.messageHandlers.framework.postMessage({});
            return JSON.parse(text))", message));
        ASSERT_TRUE(forged.ok) << message << ": " << forged.error;
        EXPECT_EQ(forged.value["error"], "call refused: not sent by the application's interface") << message;
    }
    EXPECT_EQ(host_calls_, 0);
}

TEST_F(CommandChannel, PageScriptsCannotReadTheInterfacesToken) {
    auto app = echo_app();
    auto window = open(app, "main", "./index.html");
    // Patches the hooks through which a page could watch the interface build its message:
    // JSON.stringify and the toJSON methods of objects and strings. They are put back before the
    // return, so that they do not alter how the result itself is serialised.
    auto seen = run_script(window, R"(
        const seen = [];
        const stringify = JSON.stringify;
        JSON.stringify = (value, ...rest) => { seen.push(stringify(value)); return stringify(value, ...rest); };
        Object.prototype.toJSON = function () { seen.push(Object.values(this).map(String).join()); return this; };
        String.prototype.toJSON = function () { seen.push(String(this)); return String(this); };
        const answer = await window.__FRAMEWORK__.invoke('echo', {n: 1});
        JSON.stringify = stringify;
        delete Object.prototype.toJSON;
        delete String.prototype.toJSON;
        return {seen, answer})");
    ASSERT_TRUE(seen.ok) << seen.error;
    // The call must still work with the patched functions in place, and its arguments must arrive
    // unchanged.
    EXPECT_EQ(seen.value["answer"]["args"], (nlohmann::ordered_json{{"n", 1}}));
    const auto& token = app.handle().core()->token;
    for (const auto& text : seen.value["seen"]) {
        EXPECT_EQ(text.get<std::string>().find(token), std::string::npos) << text;
    }
}

TEST_F(CommandChannel, RemotePageCannotTakeItsWindowToTheAssetSet) {
    auto app = echo_app();
    auto window = open(app, "report_window", server_.url("localhost", "/elsewhere.html"));
    run_script(window, "window.location.href = 'fwtest://localhost/index.html'; return 0");
    // A navigation that must not happen gives nothing to wait for, so the main loop gets half a
    // second in which it could have taken place.
    pump_for(std::chrono::milliseconds(500));
    EXPECT_EQ(window.url().value(), server_.url("localhost", "/elsewhere.html"));
}

TEST_F(CommandChannel, EventsReachOnlyTheirLabel) {
    auto app = echo_app();
    auto a = open(app, "a", "./index.html");
    auto b = open(app, "b", "./other.html");
    auto outsider = open(app, "c", server_.url("localhost", "/elsewhere.html"));

    ASSERT_TRUE(app.handle().emit_to("a", "ping", {{"n", 1}}));
    // The emit from b starts after the host's own, and the script waits for it, which fixes the
    // order of the two entries checked below.
    auto sent = run_script(b, "await window.__FRAMEWORK__.emitTo('a', 'pong', 'from b'); return 0");
    ASSERT_TRUE(sent.ok) << sent.error;
    ASSERT_TRUE(pump_until([&] { return run_script(a, "return window.heard.length").value == 2; }));
    auto heard = run_script(a, "return window.heard").value;
    // An event from the host carries a null windowLabel; one from a page carries the label of the
    // window that sent it.
    EXPECT_EQ(heard[0], (nlohmann::ordered_json{{"event", "ping"}, {"payload", {{"n", 1}}}, {"windowLabel", nullptr}}));
    EXPECT_EQ(heard[1], (nlohmann::ordered_json{{"event", "pong"}, {"payload", "from b"}, {"windowLabel", "b"}}));
    EXPECT_EQ(run_script(b, "return window.heard.length").value, 0);

    ASSERT_TRUE(app.handle().emit_all("ping", 2));
    ASSERT_TRUE(pump_until([&] { return run_script(b, "return window.heard.length").value == 1; }));
    // The two events addressed to a, plus the one sent to all.
    EXPECT_EQ(run_script(a, "return window.heard.length").value, 3);
    // The outsider's page never had access, so it hears nothing.
    EXPECT_EQ(run_script(outsider, "return window.heard.length").value, 0);
}

TEST_F(CommandChannel, UnlistenStopsDelivery) {
    auto app = echo_app();
    auto window = open(app, "main", "./index.html");
    auto setup = run_script(window, R"(
        window.count = 0;
        window.stop = await window.__FRAMEWORK__.listen('tick', () => window.count++);
        return 0)");
    ASSERT_TRUE(setup.ok);
    app.handle().emit_all("tick", nullptr);
    ASSERT_TRUE(pump_until([&] { return run_script(window, "return window.count").value == 1; }));
    // The function that listen() resolved to ends that one listener; the page's own listener for
    // ping stays.
    run_script(window, "window.stop(); return 0");
    app.handle().emit_all("tick", nullptr);
    // Marks the end of the wait: ping is sent after the second tick, so once it is heard, a tick
    // that was still delivered would already have been counted.
    app.handle().emit_all("ping", nullptr);
    ASSERT_TRUE(pump_until([&] { return run_script(window, "return window.heard.length").value == 1; }));
    EXPECT_EQ(run_script(window, "return window.count").value, 1);
}

TEST_F(CommandChannel, AssetSetIsServedWithTypesAnd404) {
    assets_.add("/fonts/宋体 细.woff2", "font bytes");
    auto app = echo_app();
    auto window = open(app, "main", "./index.html");
    // The sum depends on the order of the bytes as well as their values, so swapped or lost blocks
    // show up without sending the whole file back. Staying below 1000000007 before each step keeps
    // sum * 31 + b exact in a JavaScript number.
    auto result = run_script(window, R"(
        const out = {};
        for (const path of ['/style.css', '/img/blob.png', '/missing.js', '/fonts/宋体 细.woff2']) {
          const r = await fetch(path);
          const bytes = new Uint8Array(await r.arrayBuffer());
          let sum = 0;
          for (const b of bytes) sum = (sum * 31 + b) % 1000000007;
          out[path] = {status: r.status, type: r.headers.get('content-type'), size: bytes.length, sum,
                       text: r.status === 404 ? new TextDecoder().decode(bytes) : ''};
        }
        return out)");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.value["/style.css"]["status"], 200);
    EXPECT_EQ(result.value["/style.css"]["type"], "text/css; charset=utf-8");
    EXPECT_EQ(result.value["/img/blob.png"]["type"], "image/png");
    EXPECT_EQ(result.value["/img/blob.png"]["size"], 3000);
    long long sum = 0;
    // Byte i of the image is i * 7919 % 256, and the loop repeats the page's arithmetic. The first
    // bytes are 0, 239 and 222, which give the sums 0, 239 and 239 * 31 + 222 = 7631.
    for (int i = 0; i < 3000; ++i) {
        sum = (sum * 31 + (i * 7919) % 256) % 1000000007;
    }
    EXPECT_EQ(result.value["/img/blob.png"]["sum"], sum);
    EXPECT_EQ(result.value["/missing.js"]["status"], 404);
    EXPECT_EQ(result.value["/missing.js"]["text"], "404 not found: /missing.js");
    EXPECT_EQ(result.value["/fonts/宋体 细.woff2"]["status"], 200) << "found by its name, not its encoded address";
    EXPECT_EQ(result.value["/fonts/宋体 细.woff2"]["size"], 10);
    auto policy = run_script(window, "return (await fetch('/other.html')).headers.get('content-security-policy')");
    // A header that is absent reads as null in the page and arrives here as a JSON null.
    EXPECT_EQ(policy.value, nullptr) << "no policy is added unless configured";
}

// From its second request on a file is sent from the copy kept decoded, which every response
// shares while it is read.
TEST_F(CommandChannel, AFileServedAgainAndAgainArrivesWhole) {
    auto app = echo_app();
    auto window = open(app, "main", "./index.html");
    // All four requests start before the first is awaited, so their reads can overlap. The
    // no-store option keeps WebKit's own cache from answering in place of the host.
    auto result = run_script(window, R"(
        const sums = [];
        const reads = [];
        for (let i = 0; i < 4; ++i) reads.push(fetch('/img/blob.png', {cache: 'no-store'}).then(r => r.arrayBuffer()));
        for (const buffer of await Promise.all(reads)) {
          let sum = 0;
          for (const b of new Uint8Array(buffer)) sum = (sum * 31 + b) % 1000000007;
          sums.push([buffer.byteLength, sum]);
        }
        return sums)");
    ASSERT_TRUE(result.ok) << result.error;
    long long sum = 0;
    for (int i = 0; i < 3000; ++i) {
        sum = (sum * 31 + (i * 7919) % 256) % 1000000007;
    }
    ASSERT_EQ(result.value.size(), 4u);
    for (const auto& read : result.value) {
        EXPECT_EQ(read, (nlohmann::ordered_json{3000, sum}));
    }
}

TEST_F(CommandChannel, ConfiguredPolicyGoesWithThePages) {
    // The local variable hides the fixture's method of the same name even in its own initialiser,
    // hence this->.
    auto config = this->config();
    config.security.csp = "default-src 'self'";
    Builder builder;
    auto app = build(builder, config);
    auto window = open(app, "main", "./index.html");
    auto page = run_script(window, "return (await fetch('/other.html')).headers.get('content-security-policy')");
    EXPECT_EQ(page.value, "default-src 'self'");
    auto style = run_script(window, "return (await fetch('/style.css')).headers.get('content-security-policy')");
    // The policy goes with HTML pages; a style sheet is served without it.
    EXPECT_EQ(style.value, nullptr);
}

}  // namespace
}  // namespace framework::testing
