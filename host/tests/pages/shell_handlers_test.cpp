// The window menu's, the tray's and the close handlers' effects on real windows of a real
// application: check marks, the settings file, events heard by real pages, and questions
// answered by pressing their real dialog's buttons.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <tuple>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <framework/application.hpp>
#include <framework/failure.hpp>
#include <framework/menu.hpp>

#include "app/menu.hpp"
#include "app/states.hpp"
#include "app/system_tray.hpp"
#include "child_process.hpp"
#include "conf/log_capture.hpp"
#include "embedded.hpp"
#include "gtk_driving.hpp"
#include "http_server.hpp"
#include "pages/brotli_text.hpp"

namespace kelmo::app {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using pages_test::brotli;

// Reports the two menu events it hears, in order, when the test says "test_done".
constexpr std::string_view listening_page = R"(<!doctype html><html><head><meta charset="utf-8"><script>
const F = window.__FRAMEWORK__;
const heard = [];
for (const e of ['show_about_window', 'show_feedback_window']) F.listen(e, (m) => heard.push([m.event, m.payload]));
F.listen('test_done', () => F.invoke('test_heard', { label: F.windowLabel, heard }));
F.invoke('test_ready', { label: F.windowLabel });
</script></head><body>listening</body></html>)";

using namespace std::chrono_literals;
using framework::testing_gtk::pump_for;
using framework::testing_gtk::pump_until;
using framework::testing_gtk::shown_dialogs;

// Goes through the whole list, so the last match wins if two windows share a title, and gives
// nullptr if none matches. Untitled windows are skipped because GTK reports their title as null.
// The list itself belongs to the caller and is freed, but the windows in it are only borrowed.
GtkWindow* toplevel_titled(std::string_view title) {
    GtkWindow* found = nullptr;
    GList* list = gtk_window_list_toplevels();
    for (GList* l = list; l != nullptr; l = l->next) {
        const char* t = gtk_window_get_title(GTK_WINDOW(l->data));
        if (t != nullptr && t == title) {
            found = GTK_WINDOW(l->data);
        }
    }
    g_list_free(list);
    return found;
}

// What a question showed the user.
struct Shown {
    std::string title;
    std::string text;
    std::string owner;  // the owner's title, empty without one
    bool has_ok = false, has_cancel = false, has_yes = false, has_no = false;
    // The default differs from the info type that the expected questions name, so an expectation
    // that forgets the type does not match by accident.
    GtkMessageType type = GTK_MESSAGE_OTHER;

    // Compares every field, so an expected value also pins what it leaves out: has_yes and has_no
    // left at false mean those buttons must be absent.
    bool operator==(const Shown&) const = default;
    // GoogleTest finds this by argument-dependent lookup and uses it to print both sides of a
    // failed EXPECT_EQ.
    friend void PrintTo(const Shown& s, std::ostream* os) {
        *os << "{" << s.title << " | " << s.text << " | owner " << s.owner << " | ok " << s.has_ok << " cancel "
            << s.has_cancel << " yes " << s.has_yes << " no " << s.has_no << " | type " << s.type << "}";
    }
};

// Reads the live dialog into plain values, so the result can still be compared or printed after
// the dialog is gone.
Shown describe(GtkMessageDialog* dialog) {
    Shown shown;
    gchar* text = nullptr;
    // A string property comes back as a fresh copy that the caller must free, while the message
    // type is written straight into the struct. The closing nullptr ends the argument list.
    g_object_get(dialog, "text", &text, "message-type", &shown.type, nullptr);
    shown.text = text != nullptr ? text : "";
    g_free(text);
    shown.title = gtk_window_get_title(GTK_WINDOW(dialog));
    GtkWindow* owner = gtk_window_get_transient_for(GTK_WINDOW(dialog));
    shown.owner = owner != nullptr ? gtk_window_get_title(owner) : "";
    // GTK returns null when no button carries the response id, so the test looks at the actual
    // buttons and not at their labels.
    const auto has = [&](int response) { return gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response) != nullptr; };
    shown.has_ok = has(GTK_RESPONSE_OK);
    shown.has_cancel = has(GTK_RESPONSE_CANCEL);
    shown.has_yes = has(GTK_RESPONSE_YES);
    shown.has_no = has(GTK_RESPONSE_NO);
    return shown;
}

// Emits the button's own "clicked" signal, so the dialog answers along the same path as for a
// user's click. The dialog must have a button for this response; describe() tells which ones it
// has.
void press(GtkMessageDialog* dialog, int response) {
    gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response)));
}

// Shared by the close, menu quit and tray quit tests, and with another text by the restart test.
// The owner is the title that start() gives to "main".
const Shown quit_question{.title = "提示",
                          .text = "你确定要关闭衡锦匣吗?",
                          .owner = "shell main",
                          .has_ok = true,
                          .has_cancel = true,
                          .type = GTK_MESSAGE_INFO};

// Gives each test its own folder tree, local update server and application. A test normally calls
// store() for the settings, start() for the windows, then drives the handlers and pumps the GTK
// loop until the effects show.
class ShellHandlersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs and different tests apart, for
        // example "kelmo-shell-4321-RestartAnsweredWithCancelOnlyLogs".
        root_ = fs::temp_directory_path() /
                ("kelmo-shell-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        framework::testing::remove_tree(root_);
        fs::create_directories(root_);
        framework::testing::remove_at_exit(root_);
        // Must be set before start() builds the application, so that settings and data land under
        // root_ and not in the real home of whoever runs the tests.
        setenv("HOME", (root_ / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        page_ = brotli(listening_page);
        // The entry holds bare pointers into page_, so page_ must neither change nor go away while
        // the entry is in use. It carries two sizes: the compressed bytes and the length of the
        // original text.
        entries_[0] = {"/index.html", reinterpret_cast<const unsigned char*>(page_.data()), page_.size(),
                       listening_page.size()};
    }
    void TearDown() override {
        // A window may already be gone, as "other" is after its closing test, and app_ is empty if
        // the build failed. Both cases are skipped.
        for (const char* label : {"main", "other"}) {
            if (auto window = app_ ? app_->get_window(label) : std::nullopt) {
                (void)window->close();
            }
        }
        // Closing takes effect only while the loop runs, so the loop is pumped until no window is
        // left. Without an application the condition holds at once.
        pump_until([&] { return !app_ || app_->handle().windows().empty(); }, 30s);
        // A test that stopped at a failed assertion can leave its question open. It would be
        // counted by shown_dialogs() in the next test, which runs in the same process.
        for (GtkMessageDialog* dialog : shown_dialogs()) {
            gtk_widget_destroy(GTK_WIDGET(dialog));
        }
        pump_for(50ms);
    }

    fs::path settings_dir() const { return root_ / "config" / "com.draventhal.kelmo"; }
    fs::path settings_file() const { return settings_dir() / "kelmo.conf.json"; }

    // The defaults with the given members replaced.
    void store(const json& members) {
        // A complete settings file, so a test names only what it cares about:
        // store({{"auto_update", "prompt"}}) changes that one member and keeps the other eight.
        json conf = {{"auto_update", "silent"}, {"isinit", true},        {"debug", false},
                     {"cad_program", ""},       {"main_close", "minimizable"}, {"main_width", 1440.0},
                     {"main_height", 900.0},    {"min_width", 1440.0},   {"min_height", 900.0}};
        // Replaces members in place and appends unknown ones, so the order of the defaults is
        // kept.
        conf.update(members);
        fs::create_directories(settings_dir());
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before any handler reads it.
        std::ofstream(settings_file()) << conf.dump(2);
    }
    // Reads the file afresh on every call, so it shows what the handlers have written since. A
    // missing or malformed file makes the parse throw, which fails the test.
    json stored() const { return json::parse(std::ifstream(settings_file())); }

    // A real application with the host's handlers, "main" with the window menu and "other".
    void start(states::AppState state = {}) {
        framework::Builder builder;
        // The state is moved into the application. A test that wants to look at it later passes a
        // copy and relies on what the copies share, as the clear_conf test does with db.
        builder.manage(std::move(state))
            .on_menu_event(menu::menu_event_handler)
            .on_window_event(system_tray::on_window_close)
            .invoke_handler([this](framework::Invoke call) {
                // The page sends this after its listen calls, so a label in ready_ tells that the
                // page's script has run that far.
                if (call.command == "test_ready") {
                    ready_.push_back(call.args["label"]);
                } else if (call.command == "test_heard") {
                    heard_[call.args["label"]] = call.args["heard"];
                }
                // Every command is answered with null, known or not, so no page is left with a
                // pending promise.
                call.responder.resolve(nullptr);
            });
        auto config = framework::parse_config(embedded::config_text());
        ASSERT_TRUE(config.has_value());
        // The configured windows are dropped because the test builds its own two below, with
        // titles that toplevel_titled() and the expected owners can rely on.
        config->windows.clear();
        // Update checks go to the local server, so a test decides with route() what they find and
        // needs no network.
        config->updater.endpoints = {server_.url("127.0.0.1", "/update")};
        auto app = builder.build({std::move(*config), framework::AssetSet(entries_), {}, {}});
        ASSERT_TRUE(app.has_value()) << (app ? "" : app.error().message);
        app_.emplace(std::move(*app));
        ASSERT_TRUE(app_->window_builder("main", "./index.html").title("shell main").menu(menu::window_menu()).build());
        ASSERT_TRUE(app_->window_builder("other", "./index.html").title("shell other").build());
        // Events sent before a page listens would be lost, so no test goes on until both pages
        // have reported.
        ASSERT_TRUE(pump_until([&] { return ready_.size() == 2; }, 30s));
    }

    // Requires that the window still exists, since the optional is dereferenced unchecked. A test
    // that closes a window takes its handle beforehand.
    framework::Window window(std::string_view label) const { return *app_->get_window(label); }
    // Calls the handler directly instead of activating the GTK item. This allows ids that no item
    // has, and means that a check mark moves only if the handler itself moves it.
    void choose(const std::string& id) {
        auto main = window("main");
        menu::menu_event_handler(main, id);
    }
    // Feeds the handler directly, so the tests need no desktop that can display a tray icon.
    void tray(const framework::TrayEvent& event) { system_tray::tray_event_handler(app_->handle(), event); }
    // A close request as the system raises it (Alt+F4, the taskbar's close).
    void request_close(std::string_view title) { gtk_window_close(toplevel_titled(title)); }
    // A failed query counts as not visible.
    bool visible(std::string_view label) const { return window(label).is_visible().value_or(false); }

    // The one question shown after the loop has had time to show it.
    std::optional<GtkMessageDialog*> one_question() {
        pump_until([] { return !shown_dialogs().empty(); }, 20s);
        // The extra time lets a second, unwanted question appear. Zero or several questions both
        // give nullopt, so a doubled question fails the test as well.
        pump_for(100ms);
        const auto dialogs = shown_dialogs();
        if (dialogs.size() != 1) {
            return std::nullopt;
        }
        return dialogs.front();
    }

    fs::path root_;
    framework::testing::HttpServer server_;  // the update endpoint
    std::string page_;
    framework::AssetEntry entries_[1];
    // Declared after server_, page_ and entries_, so it is destroyed before them and they outlive
    // it. It is optional because the application exists only once start() has built it.
    std::optional<framework::App> app_;
    std::vector<std::string> ready_;
    std::map<std::string, json> heard_;
};

// The window must have a menu, which here only "main" does. An id the menu cannot answer for reads
// as unchecked.
bool checked(const framework::Window& window, std::string_view id) {
    return window.menu()->is_checked(id).value_or(false);
}

TEST_F(ShellHandlersTest, UpdateModeMovesTheMarkAndWritesOnlyTheMode) {
    // "Prompt" with a capital shows that the stored mode is matched without regard to case. The
    // other two values differ from the defaults, so a handler that wrote defaults back would be
    // noticed.
    store({{"auto_update", "Prompt"}, {"main_close", "close"}, {"cad_program", "C:/cad/acad.exe"}});
    const json before = stored();
    start();
    const auto main = window("main");
    EXPECT_TRUE(checked(main, "update_prompt"));
    EXPECT_FALSE(checked(main, "update_silent"));

    // "silent" is chosen twice in a row to show that choosing the marked item keeps its mark and
    // does not toggle it off.
    const std::pair<const char*, const char*> steps[] = {
        {"update_silent", "silent"}, {"update_silent", "silent"}, {"update_prompt", "prompt"}};
    for (const auto& [id, mode] : steps) {
        SCOPED_TRACE(id);
        choose(id);
        EXPECT_EQ(checked(main, "update_prompt"), std::string_view(id) == "update_prompt");
        EXPECT_EQ(checked(main, "update_silent"), std::string_view(id) == "update_silent");
        // Built from the original file each time, with one member replaced. ordered_json compares
        // members in order, so the rewrite must also keep their order.
        json expected = before;
        expected["auto_update"] = mode;
        EXPECT_EQ(stored(), expected);
    }
}

TEST_F(ShellHandlersTest, AboutAndFeedbackReachOnlyTheMainWindowsPage) {
    start();
    // Started after start(), so the lines logged while the application comes up do not count. The
    // same holds in the other tests that compare whole logs.
    conf::testing::LogCapture log;
    choose("about");
    choose("feedback");
    // Sent after both menu events, so each page has received whatever was meant for it by the time
    // it reports. That makes the empty list from "other" real evidence and not just a report sent
    // too early.
    ASSERT_TRUE(app_->handle().emit_all("test_done", nullptr));
    ASSERT_TRUE(pump_until([&] { return heard_.size() == 2; }, 30s));
    EXPECT_EQ(heard_["main"], json::parse(R"([["show_about_window", ""], ["show_feedback_window", ""]])"));
    EXPECT_EQ(heard_["other"], json::array());
    EXPECT_EQ(log.lines(), (std::vector<conf::testing::Line>{
                               {log::Level::info, "kelmo::app::menu", "menu about click"},
                               {log::Level::info, "kelmo::app::menu", "menu feedback click"}}));
}

TEST_F(ShellHandlersTest, ItemsWithoutAnActionChangeNothing) {
    // Not the default mode, so a handler that fell back to the defaults would move the mark and
    // change the file.
    store({{"auto_update", "prompt"}});
    start();
    const std::string before = json(stored()).dump();
    conf::testing::LogCapture log;
    // "QUIT" shows that ids are matched with their case, since "quit" does have an action. The
    // empty id must be ignored too.
    for (const char* id : {"control_center", "sync_prompts", "go_conf", "vovavez_sponsors", "sponsor", "QUIT", ""}) {
        choose(id);
    }
    // Gives a late question or a queued hide the time to happen before its absence is checked.
    pump_for(300ms);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(shown_dialogs().empty());
    EXPECT_TRUE(visible("main"));
    EXPECT_TRUE(checked(window("main"), "update_prompt"));
    EXPECT_EQ(stored().dump(), before);
}

TEST_F(ShellHandlersTest, MainWindowCloseRuleHidesOrAsksBySetting) {
    start();
    // Only the exact "close" asks; whatever else the file holds hides to the tray.
    const std::pair<const char*, bool> settings[] = {
        {"minimizable", false}, {"", false}, {"Close", false}, {"close ", false}, {"close", true}};
    // The system's close request and the menu's "退出" apply the same rule, each after its own line.
    const std::tuple<const char*, std::function<void()>, conf::testing::Line> triggers[] = {
        {"close request", [&] { request_close("shell main"); }, {log::Level::debug, "kelmo", "to close window: main"}},
        {"menu quit", [&] { choose("quit"); }, {log::Level::info, "kelmo::app::menu", "menu quit click"}},
    };
    // Runs ten cases, two triggers with five settings each, on one running application.
    for (const auto& [trigger, act, line] : triggers) {
        for (const auto& [main_close, asks] : settings) {
            SCOPED_TRACE(std::string(trigger) + " with main_close \"" + main_close + "\"");
            // Written while the application is running, so the handler has to read the setting at
            // each close and cannot rely on a value from startup.
            store({{"main_close", main_close}});
            // The previous case may have left the window hidden, and the visibility check below
            // needs it shown first.
            ASSERT_TRUE(window("main").show());
            conf::testing::LogCapture log;
            act();
            if (asks) {
                const auto question = one_question();
                ASSERT_TRUE(question);
                EXPECT_EQ(describe(*question), quit_question);
                press(*question, GTK_RESPONSE_CANCEL);
                pump_for(200ms);
                EXPECT_TRUE(shown_dialogs().empty());
            } else {
                pump_for(200ms);
                EXPECT_TRUE(shown_dialogs().empty());
            }
            // After a cancelled question the window stays visible, and without a question it is
            // hidden. For "close" both sides are true, for "Close" both are false.
            EXPECT_EQ(visible("main"), asks);
            EXPECT_TRUE(window("main").is_alive());
            // Only the first line is compared, because the rule may log further lines after the
            // trigger's own.
            const auto lines = log.lines();
            EXPECT_TRUE(!lines.empty() && lines.front() == line) << lines.size() << " lines";
        }
    }
}

TEST_F(ShellHandlersTest, RestartAnsweredWithCancelOnlyLogs) {
    start();
    conf::testing::LogCapture log;
    choose("restart");
    const auto question = one_question();
    ASSERT_TRUE(question);
    Shown restart_question = quit_question;  // the same question but for its text
    restart_question.text = "确定重启衡锦匣吗?";
    EXPECT_EQ(describe(*question), restart_question);
    press(*question, GTK_RESPONSE_CANCEL);
    // A restart would end this test program here.
    pump_for(500ms);
    EXPECT_TRUE(shown_dialogs().empty());
    EXPECT_TRUE(visible("main"));
    EXPECT_EQ(log.lines(),
              (std::vector<conf::testing::Line>{{log::Level::info, "kelmo::app::menu", "menu restart click"}}));
}

TEST_F(ShellHandlersTest, CheckUpdateIsNeverSilentWhateverTheStoredMode) {
    // A newer version: a silent check would install it without asking.
    server_.route("/update",
                  R"({"version":"9.0.0","notes":"n","url":")" + server_.url("127.0.0.1", "/gone.zip") +
                      R"(","signature":"c2ln"})",
                  "application/json");
    start();
    // Each mode is stored just before the check, and the question must appear for all three,
    // "disable" included.
    for (const char* mode : {"silent", "prompt", "disable"}) {
        SCOPED_TRACE(mode);
        store({{"auto_update", mode}});
        conf::testing::LogCapture log;
        choose("check_update");
        const auto question = one_question();
        ASSERT_TRUE(question);
        EXPECT_EQ(describe(*question).title, "衡锦匣有新版本");
        // Declining ends the check here, so the package address, for which the server has no
        // route, is not needed.
        press(*question, GTK_RESPONSE_NO);
        pump_for(200ms);
        const auto lines = log.lines();
        // Stops the test before lines[0] and lines[1] would be read from too short a list.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], (conf::testing::Line{log::Level::info, "kelmo::app::menu", "menu check_update click"}));
        EXPECT_EQ(lines[1], (conf::testing::Line{log::Level::info, "kelmo::utils",
                                                 "run_check_update: silent=false has_msg=None"}));
    }
}

// The web views inside a widget, internal children included: an attached inspector is one.
int web_views_in(GtkWidget* widget) {
    // Looked up by name once and then kept, so the first call must come after a web view has been
    // created, which start() ensures. Before that GLib does not know the type and returns 0.
    static const GType web_view_base = g_type_from_name("WebKitWebViewBase");
    // Only mapped views count, so one that exists but is not on screen is left out.
    int count = G_TYPE_CHECK_INSTANCE_TYPE(widget, web_view_base) && gtk_widget_get_mapped(widget) ? 1 : 0;
    if (GTK_IS_CONTAINER(widget)) {
        // gtk_container_forall also visits internal children, which gtk_container_foreach skips.
        // The callback is a plain C function without captures, so the running total travels
        // through the user data pointer.
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer total) { *static_cast<int*>(total) += web_views_in(child); }, &count);
    }
    return count;
}

// Adds up all top-level windows, so an inspector is found whether it is docked in "main" or has a
// window of its own.
int shown_web_views() {
    int count = 0;
    GList* list = gtk_window_list_toplevels();
    for (GList* l = list; l != nullptr; l = l->next) {
        count += web_views_in(GTK_WIDGET(l->data));
    }
    g_list_free(list);
    return count;
}

TEST_F(ShellHandlersTest, DevToolsOpenAlsoWithDebugOff) {
    store({{"debug", false}});
    start();
    const int before = shown_web_views();
    // One view each for "main" and "other". The inspector is itself a web view, so opening it
    // brings the count to 3.
    EXPECT_EQ(before, 2);
    conf::testing::LogCapture log;
    choose("dev_tools");
    EXPECT_TRUE(pump_until([&] { return shown_web_views() == before + 1; }, 20s)) << shown_web_views();
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ShellHandlersTest, OtherWindowsCloseAtOnceWithoutAQuestion) {
    // The setting that makes "main" ask, so a rule wrongly applied to every window would show a
    // question here.
    store({{"main_close", "close"}});
    start();
    // Taken before the close, because window("other") cannot look the window up once it is gone,
    // while this handle can still answer is_alive().
    const auto other = window("other");
    request_close("shell other");
    EXPECT_TRUE(other.is_alive()) << "closes only after the handler has returned";
    ASSERT_TRUE(pump_until([&] { return !other.is_alive(); }, 20s));
    EXPECT_TRUE(shown_dialogs().empty());
    EXPECT_TRUE(visible("main"));
}

TEST_F(ShellHandlersTest, TrayShowsHidesAndAlwaysAsksBeforeQuitting) {
    start();
    const auto main = window("main");
    ::testing::internal::CaptureStdout();
    tray(framework::TrayClick{.kind = framework::TrayClick::Kind::left});
    tray(framework::TrayClick{.kind = framework::TrayClick::Kind::right});
    EXPECT_TRUE(visible("main"));
    tray(framework::TrayMenuClick{"hide"});
    EXPECT_FALSE(visible("main"));
    // Hiding twice shows that the item is no toggle: the second click leaves the window hidden.
    tray(framework::TrayMenuClick{"hide"});
    EXPECT_FALSE(visible("main"));
    tray(framework::TrayMenuClick{"show"});
    EXPECT_TRUE(visible("main"));
    ASSERT_TRUE(main.hide());
    tray(framework::TrayClick{.kind = framework::TrayClick::Kind::double_});
    EXPECT_TRUE(visible("main"));
    tray(framework::TrayMenuClick{"unknown"});
    // Also proves that the menu clicks, the unknown one included, print nothing to standard
    // output.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "system tray received a left click\nsystem tray received a right click\n"
              "system tray received a double click\n");

    // With the default setting and "main" hidden, quit still asks, owned by the hidden window;
    // two questions at once are answered each by itself.
    ASSERT_TRUE(main.hide());
    tray(framework::TrayMenuClick{"quit"});
    tray(framework::TrayMenuClick{"quit"});
    ASSERT_TRUE(pump_until([] { return shown_dialogs().size() == 2; }, 20s));
    for (GtkMessageDialog* dialog : shown_dialogs()) {
        EXPECT_EQ(describe(dialog), quit_question);
    }
    // The list is fetched again for every press, since a pointer to an answered dialog may no
    // longer be valid.
    press(shown_dialogs().front(), GTK_RESPONSE_CANCEL);
    pump_for(200ms);
    EXPECT_EQ(shown_dialogs().size(), 1u);
    press(shown_dialogs().front(), GTK_RESPONSE_CANCEL);
    pump_for(200ms);
    EXPECT_TRUE(shown_dialogs().empty());
    EXPECT_FALSE(visible("main"));
    EXPECT_TRUE(main.is_alive());
}

TEST_F(ShellHandlersTest, ClearConfigThatCannotDeleteReportsAndKeepsRunning) {
    // The hook may be called from another thread than the one pumping the loop, so both sides take
    // this lock to touch failures.
    std::mutex lock;
    std::vector<std::string> failures;
    framework::set_failure_hook([&](std::optional<std::string_view> message, const std::source_location&) {
        const std::lock_guard guard(lock);
        failures.emplace_back(message.value_or("none"));
    });
    states::AppState state;
    // Opens a real database in its own folder under root_, outside the settings folder, so that
    // the test can watch what happens to the connection.
    states::store_connection(state, database::initialize_database([&] { return root_ / "held"; }));
    ASSERT_TRUE(state.db->connection.has_value());
    // Passes a copy and keeps the original. The checks below work because both refer to the same
    // db.
    start(state);

    choose("clear_conf");
    auto question = one_question();
    ASSERT_TRUE(question);
    EXPECT_EQ(describe(*question), (Shown{.title = "清理配置信息",
                                          .text = menu::clear_conf_text(settings_dir()),
                                          .owner = "shell main",
                                          .has_yes = true,
                                          .has_no = true,
                                          .type = GTK_MESSAGE_INFO}));
    // Answering no must leave both the open connection and the settings file as they were.
    press(*question, GTK_RESPONSE_NO);
    pump_for(300ms);
    EXPECT_TRUE(state.db->connection.has_value());
    EXPECT_TRUE(fs::exists(settings_file()));

    // The folder went away meanwhile: nothing left to delete is a failed deletion.
    fs::remove_all(settings_dir());
    choose("clear_conf");
    question = one_question();
    ASSERT_TRUE(question);
    press(*question, GTK_RESPONSE_YES);
    ASSERT_TRUE(pump_until([&] {
        const std::lock_guard guard(lock);
        return !failures.empty();
    }, 5s));
    // The first hook refers to lock and failures, which are local to this test, so it has to be
    // replaced before they go out of scope.
    framework::set_failure_hook([](std::optional<std::string_view> message, const std::source_location&) {
        std::fprintf(stderr, "%s\n", std::string(message.value_or("未知错误")).c_str());
    });
    EXPECT_EQ(failures, (std::vector<std::string>{"failed to delete the settings folder " + settings_dir().string() +
                                                  ": No such file or directory (os error 2)"}));
    // The connection is gone although the deletion failed, so a yes gives up the database even
    // when the folder cannot be removed.
    EXPECT_FALSE(state.db->connection.has_value());
    EXPECT_TRUE(window("main").is_alive());
    EXPECT_TRUE(visible("main"));
}

}  // namespace
}  // namespace kelmo::app
