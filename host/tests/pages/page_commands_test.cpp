// The pages' road to the host's commands, in a real web view: a test page sends the commands
// through the script interface, the real dispatcher answers, and the page reports each answer.

#include <algorithm>
#include <cstdlib>
#include <csignal>
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <framework/application.hpp>

#include "app/cmd.hpp"
#include "app/foreign_logs.hpp"
#include "child_process.hpp"
#include "conf/log_capture.hpp"
#include "embedded.hpp"
#include "fake_bus_service.hpp"
#include "gtk_driving.hpp"
#include "pages/brotli_text.hpp"

namespace kelmo::app::cmd {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using pages_test::brotli;
using ::testing::Contains;
using ::testing::HasSubstr;

// Runs every step in order and reports each answer, as {ok, value} or {ok: false, error}.
constexpr std::string_view test_page = R"(<!doctype html><html><head><meta charset="utf-8"><script>
const F = window.__FRAMEWORK__;
(async () => {
  const steps = await F.invoke('test_steps');
  const call = async (command, args) => {
    try { return { ok: true, value: await F.invoke(command, args) }; }
    catch (e) { return { ok: false, error: e }; }
  };
  // A step named "together" sends the calls it holds at once and reports their answers as one.
  for (const [command, args] of steps) {
    const answer = command === 'together' ? await Promise.all(args.map(([c, a]) => call(c, a)))
                                          : await call(command, args);
    await F.invoke('test_report', answer);
  }
})();
</script></head><body>commands</body></html>)";

// A file that is not there reads as empty, so a missing record shows up as a failed comparison,
// not as an error here.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, closed at the end of its statement. The script is thus whole and no
// longer open for writing before anyone can start it; Linux refuses to run a file that is still
// open for writing.
void write_script(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all);
}

struct Report {
    // What the page passed to `test_report`: one answer object, or an array of them for a
    // "together" step.
    json answer;
    std::string settings_text;  // the settings file when the answer arrived
};

using framework::testing_gtk::dialog_text;
using framework::testing_gtk::pump_until;
using framework::testing_gtk::shown_dialogs;

// The loop runs up to this long for what a page or a question does.
constexpr std::chrono::seconds page_wait{30};

// Null is the usual result while the page has not yet come to its question, as this is asked again
// on each turn of the wait.
GtkMessageDialog* shown_question() {
    const auto questions = shown_dialogs();
    return questions.empty() ? nullptr : questions.back();
}

class PageCommandsTest : public ::testing::Test {
protected:
    // The variables must be set before run_page builds the application, which finds its settings
    // through XDG_CONFIG_HOME.
    void SetUp() override {
        // Process number and test name together keep test processes that run side by side out of
        // each other's folders.
        root_ = fs::temp_directory_path() /
                ("kelmo-pages-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process number can come round again, so a folder left by an earlier run is cleared
        // first.
        framework::testing::remove_tree(root_);
        fs::create_directories(root_ / "bin");
        framework::testing::remove_at_exit(root_);
        setenv("HOME", (root_ / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        // A session bus nobody serves (none is started in its place): the file manager is not
        // reached, so the folder goes to the default program for folders, which records what it
        // was given.
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        bus_before_ = bus ? bus : "";
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (root_ / "no-bus").string()).c_str(), 1);
        // Written under another name and renamed, so that the record is never seen half made.
        write_script(root_ / "bin" / "open-folder",
                     "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.$$.part\"\nmv \"$0.$$.part\" \"$0.called\"\n");
        // Two files make the script the default for folders: a desktop entry under the data folder
        // that declares the type inode/directory, and below it a mimeapps.list in the settings
        // folder that picks this entry. `%f` hands over one plain path, which the script records.
        fs::create_directories(root_ / "data" / "applications");
        std::ofstream(root_ / "data" / "applications" / "kelmo-test-folders.desktop")
            << "[Desktop Entry]\nType=Application\nName=Folders\nExec=" << (root_ / "bin" / "open-folder").string()
            << " %f\nMimeType=inode/directory;\n";
        fs::create_directories(root_ / "config");
        std::ofstream(root_ / "config" / "mimeapps.list")
            << "[Default Applications]\ninode/directory=kelmo-test-folders.desktop\n";
        path_before_ = std::getenv("PATH");
        // The test's own bin comes first but the old PATH stays behind it, as the scripts need sh,
        // mv, sed and sleep.
        setenv("PATH", ((root_ / "bin").string() + ":" + path_before_).c_str(), 1);
        page_ = brotli(test_page);
        // The entry points into `page_` and copies nothing, so that string must stay unchanged
        // while an application can serve it. The two sizes are the compressed and the plain one.
        entries_[0] = {"/index.html", reinterpret_cast<const unsigned char*>(page_.data()), page_.size(),
                       test_page.size()};
    }
    // Closing takes effect through the main loop, so the windows are first asked to close and the
    // loop is then run until none is alive, for at most `page_wait`.
    void TearDown() override {
        for (auto& window : windows_) {
            (void)window.close();
        }
        pump_until([&] { return std::ranges::none_of(windows_, &framework::Window::is_alive); }, page_wait);
        setenv("PATH", path_before_.c_str(), 1);
    }

    fs::path settings_file() const { return root_ / "config" / "com.draventhal.kelmo" / "kelmo.conf.json"; }
    // Appears by renaming once the folder program has written its argument, so its existence means
    // the text is complete.
    fs::path recorded_folder() const { return root_ / "bin" / "open-folder.called"; }

    // Opens the test page in a window "main" and collects one report per step; on_wait runs
    // on the main loop meanwhile.
    std::vector<Report> run_page(json steps, const std::function<void()>& on_wait = [] {}) {
        std::vector<Report> reports;
        framework::Builder builder;
        // Two commands belong to the test, and the rest go to the dispatcher under test. The steps
        // are copied into the handler.
        builder.invoke_handler([&, steps](framework::Invoke call) {
            if (call.command == "test_steps") {
                call.responder.resolve(steps);
            } else if (call.command == "test_report") {
                // The page waits for the answer to its report before it sends the next step.
                // Reading the settings here, before resolving, therefore shows the file as this
                // step left it.
                reports.push_back({call.args, read_file(settings_file())});
                call.responder.resolve(nullptr);
            } else {
                invoke_handler(std::move(call));
            }
        });
        auto config = framework::parse_config(embedded::config_text());
        EXPECT_TRUE(config.has_value());
        // Without this the windows of the real configuration would open too; the test makes its
        // own below.
        config->windows.clear();
        // The update checks these pages start must stay on this machine: nothing listens there.
        config->updater.endpoints = {"http://127.0.0.1:9/pc/appUpdate"};
        auto app = builder.build({std::move(*config), framework::AssetSet(entries_), {}, {}});
        EXPECT_TRUE(app.has_value()) << (app ? "" : app.error().message);
        // ASSERT cannot be used in a function that returns a value. The empty result makes the
        // caller's own ASSERT on the number of reports end the test.
        if (!app) {
            return reports;
        }
        auto window = app->window_builder("main", "./index.html").title("衡锦匣 pages").build();
        EXPECT_TRUE(window.has_value());
        if (!window) {
            return reports;
        }
        windows_.push_back(*window);
        apps_.push_back(*app);  // what the application does after the page's last answer still runs
        pump_until(
            [&] {
                // Runs before the count is looked at, on each turn: a step that waits on a
                // question gets its report only after this has pressed a button.
                on_wait();
                return reports.size() >= steps.size();
            },
            page_wait);
        // A page that stalls leaves fewer reports after `page_wait`; the caller gets those that
        // came.
        EXPECT_EQ(reports.size(), steps.size());
        return reports;
    }

    fs::path root_;
    std::string path_before_;
    std::string bus_before_;
    std::string page_;
    framework::AssetEntry entries_[1];
    std::vector<framework::Window> windows_;
    // Declared last and so destroyed first, while the asset entries and the page's bytes that they
    // point to still exist.
    std::vector<framework::App> apps_;
};

TEST_F(PageCommandsTest, SettingsCommandsAndRefusalsReachThePage) {
    conf::testing::LogCapture log;
    // The order matters: the first read must find no settings file, and the second read must
    // follow the update. The last three differ in their arguments alone, so a wrong type is told
    // apart from a missing optional one.
    const json steps = json::array({
        json::array({"read_app_conf", {{"ignored", 1}}}),
        json::array({"update_app_conf", {{"data", {{"main_close", "close"}}}, {"label", "main"}}}),
        json::array({"read_app_conf", json::object()}),
        json::array({"init_process", {{"any", "thing"}}}),
        json::array({"READ_APP_CONF", json::object()}),
        json::array({"update_app_conf", {{"label", "main"}}}),
        json::array({"download_success", json::object()}),
        json::array({"run_check_update", {{"silent", "yes"}}}),
        json::array({"run_check_update", {{"silent", true}}}),
        json::array({"run_check_update", {{"silent", false}, {"hasMsg", true}}}),
    });
    const auto reports = run_page(steps);
    ASSERT_EQ(reports.size(), steps.size());

    // No settings file has been written yet, so this is the default.
    EXPECT_EQ(reports[0].answer["value"]["main_close"], "minimizable");
    std::vector<std::string> keys;
    for (const auto& member : reports[0].answer["value"].items()) {
        keys.push_back(member.key());
    }
    // The order counts as well as the names; the ordered JSON type keeps the members as they came.
    EXPECT_EQ(keys, (std::vector<std::string>{"auto_update", "isinit", "debug", "cad_program", "main_close",
                                              "main_width", "main_height", "min_width", "min_height"}));
    // Written before the page heard the answer.
    EXPECT_EQ(reports[1].answer, (json{{"ok", true}, {"value", nullptr}}));
    // The update named main_close alone. The file must hold the new value beside the untouched
    // ones, so the data is merged into the settings and does not replace them.
    EXPECT_EQ(json::parse(reports[1].settings_text)["main_close"], "close");
    EXPECT_EQ(json::parse(reports[1].settings_text)["auto_update"], "silent");
    EXPECT_EQ(reports[2].answer["value"]["main_close"], "close");
    EXPECT_EQ(reports[3].answer, (json{{"ok", true}, {"value", nullptr}}));
    // Command names are matched with their case: the same name in capitals is unknown.
    EXPECT_EQ(reports[4].answer, (json{{"ok", false}, {"error", "command READ_APP_CONF not found"}}));
    EXPECT_EQ(reports[5].answer["error"],
              "invalid args `data` for command `update_app_conf`: command update_app_conf missing required key data");
    EXPECT_EQ(reports[6].answer["error"],
              "invalid args `path` for command `download_success`: command download_success missing required key path");
    EXPECT_EQ(reports[7].answer["error"],
              "invalid args `silent` for command `run_check_update`: invalid type: string \"yes\", expected a boolean");
    // Both checks fail later, since nothing listens at the endpoint, yet the page is told of
    // success: the answer does not wait for the check's outcome.
    EXPECT_EQ(reports[8].answer, (json{{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(reports[9].answer, (json{{"ok", true}, {"value", nullptr}}));

    // Reads the log afresh on each call, so the wait at the end can use it to watch for lines that
    // are still to come.
    const auto lines_starting = [&log](std::string_view start) {
        std::vector<std::string> out;
        for (const auto& line : log.lines()) {
            if (line.target == "kelmo::utils" && line.message.starts_with(start)) {
                out.push_back(line.message);
            }
        }
        return out;
    };
    // Two lines for three calls: the one with "yes" was refused before the command ran. A flag the
    // page leaves out is logged as None.
    EXPECT_EQ(lines_starting("run_check_update"),
              (std::vector<std::string>{"run_check_update: silent=true has_msg=None",
                                        "run_check_update: silent=false has_msg=Some(true)"}));
    // The checks run on past the page's answers; the test ends only after them.
    EXPECT_TRUE(pump_until([&] { return lines_starting("check update error: ").size() == 2; }, page_wait));
}

// What a page sends stands in the log escaped and cut, and its refusals come counted.
TEST_F(PageCommandsTest, WhatAPageSendsReachesTheLogOnItsOwnLineShortAndCounted) {
    conf::testing::LogCapture log;
    // Puts the framework's own messages into the same log; the refusals looked for below come from
    // the target "framework".
    route_foreign_logs();
    // Begins with a line break and then looks like a log entry. Written as it stands, it would
    // read as a separate error of the program.
    const std::string forged = "\n[2024-01-01 00:00:00.000 ERROR kelmo] forged";
    const fs::path download = root_ / "downloads" / ("x" + forged);
    // The first refused call carries 100,000 more characters, to show that a long name is cut.
    json refused = json::array({json::array({"framework:nosuch" + forged + std::string(100'000, 'a') + "|x", {}})});
    // With these there are 21 refusals in one burst: the first is logged in full and the other 20
    // as a number.
    for (int i = 0; i < 20; ++i) {
        refused.push_back(json::array({"framework:nosuch|x", json::object()}));
    }
    const json steps = json::array({
        json::array({"together", refused}),
        json::array({"download_success", {{"path", download.string()}}}),
        json::array({"update_app_conf", {{"data", {{"debug", "yes" + forged}}}, {"label", "main"}}}),
    });
    const auto reports = run_page(steps);
    ASSERT_EQ(reports.size(), steps.size());
    const auto page = "window main, page kelmo://localhost/index.html";
    // The count is written when the 3 seconds are over, which can be well after the page's last
    // answer, so the loop has to run on until it comes.
    ASSERT_TRUE(pump_until(
        [&] { return std::ranges::any_of(log.messages(), [](const auto& m) { return m.ends_with("more refusals within 3 s"); }); },
        page_wait));

    std::vector<std::string> refusals;
    for (const auto& line : log.lines()) {
        // This holds for each captured line, whatever its source, not just for the refusals.
        EXPECT_EQ(line.message.find_first_of("\r\n"), std::string::npos) << line.message;
        EXPECT_LT(line.message.size(), 2048u) << line.message.substr(0, 100);
        if (line.target == "framework" && line.message.starts_with(page)) {
            refusals.push_back(line.message);
        }
    }
    ASSERT_EQ(refusals.size(), 2u);
    EXPECT_TRUE(refusals[0].starts_with(fmt::format(
        "{}: operation nosuch\\n[2024-01-01 00:00:00.000 ERROR kelmo] forgedaaa", page)))
        << refusals[0].substr(0, 200);
    // The mark shows that text was left out, so a cut name cannot be taken for the whole one.
    EXPECT_THAT(refusals[0], HasSubstr("aaa…[cut, ")) << refusals[0].substr(1000);
    EXPECT_EQ(refusals[1], fmt::format("{}: 20 more refusals within 3 s", page));
    const auto messages = log.messages();
    // Here the line break is a backslash and an n, two characters, as the log must show it.
    const std::string escaped = "\\n[2024-01-01 00:00:00.000 ERROR kelmo] forged";
    EXPECT_THAT(messages, Contains("download_success path= " + (root_ / "downloads" / "x").string() + escaped));
    EXPECT_THAT(messages, Contains(HasSubstr("conf_amend_parse: invalid type: string \"yes" + escaped)));
}

// Without a file manager only a folder is opened: a path below a file names none to show.
TEST_F(PageCommandsTest, WithoutAFileManagerOnlyAFolderIsOpened) {
    conf::testing::LogCapture log;
    // A regular file takes the place of the folder: the path sent is "report.pdf/x", whose parent
    // exists but is no folder.
    const fs::path file = root_ / "report.pdf";
    std::ofstream(file) << "%PDF";
    const auto reports = run_page(json::array({json::array({"download_success", {{"path", (file / "x").string()}}})}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].answer, (json{{"ok", true}, {"value", nullptr}}));
    EXPECT_THAT(log.messages(), Contains("not opened, as it is not a folder: " + file.string()));
    // The page has its answer and the folder program left no record.
    EXPECT_FALSE(fs::exists(recorded_folder()));
}

// The desktop's file manager shows the file itself; no folder is opened then.
TEST_F(PageCommandsTest, AFileManagerOnTheBusShowsTheFileSelected) {
    if (bus_before_.empty()) GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    // SetUp pointed the address at a bus nobody serves; the real one has to be back before the
    // fake service and the application connect.
    setenv("DBUS_SESSION_BUS_ADDRESS", bus_before_.c_str(), 1);
    framework::testing::FakeFileManager files;
    // Until the fake owns its name on the bus, a request would find no file manager and take the
    // road to the default folder program.
    ASSERT_TRUE(pump_until([&] { return files.owned(); }, page_wait));
    conf::testing::LogCapture log;
    const fs::path file = root_ / "report 1.pdf";
    const auto reports = run_page(json::array({json::array({"download_success", {{"path", file.string()}}})}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].answer, (json{{"ok", true}, {"value", nullptr}}));
    // The space must be sent as %20. The file itself is never created, so the request does not
    // depend on its being there.
    const std::string uri = "file://" + (root_ / "report%201.pdf").string();
    // One request with one address in it: the file, not its folder.
    EXPECT_EQ(files.shown, (std::vector<std::vector<std::string>>{{uri}}));
    EXPECT_FALSE(fs::exists(recorded_folder()));
    std::vector<std::string> outputs;
    for (const auto& message : log.messages()) {
        if (message.starts_with("output=")) outputs.push_back(message);
    }
    // The outcome is logged twice, and the two lines must agree.
    ASSERT_EQ(outputs.size(), 2u);
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_THAT(outputs[0], HasSubstr(uri));
}

// The CAD program leaves its argument behind only as it ends, and the signals it ignores.
constexpr const char* cad_script =
    "#!/bin/sh\nsleep 1\nsed -n 's/^SigIgn:\\t//p' /proc/$$/status > \"$0.ignored\"\n"
    "printf '%s;' \"$1\" >> \"$0.opened\"\n";

// Adds a CAD program to the fixture: a script that takes a second and then appends its argument to
// a file beside itself. A page answered too early would find that file missing. `answer` presses a
// button in the question while run_page waits.
class DrawingTest : public PageCommandsTest {
protected:
    // The base comes first, as it makes the folder and its bin. The settings are written before
    // any page runs, so the application starts with this CAD program.
    void SetUp() override {
        PageCommandsTest::SetUp();
        fs::create_directories(root_ / "downloads");
        cad_ = root_ / "bin" / "cad";
        write_script(cad_, cad_script);
        set_cad_program(cad_.string());
    }
    void TearDown() override {
        // One test works from a folder below `root_`; the process must not stay in a folder that
        // is to be removed.
        fs::current_path(fs::temp_directory_path());
        PageCommandsTest::TearDown();
    }

    // Replaces the whole file with a complete set of keys, so a test can call it again to name
    // another program, as long as it does so before run_page.
    void set_cad_program(const std::string& program) const {
        fs::create_directories(settings_file().parent_path());
        std::ofstream(settings_file()) << json{{"auto_update", "silent"}, {"isinit", true}, {"debug", false},
                                                {"cad_program", program}, {"main_close", "minimizable"},
                                                {"main_width", 1440.0}, {"main_height", 900.0},
                                                {"min_width", 1440.0}, {"min_height", 900.0}}
                                                .dump();
    }
    // The file manager is asked to show the drawing's folder.
    std::string shown_folder() {
        // The folder program is a separate process and may finish after the page has its answer.
        // If it never does, the result is empty and the comparison fails.
        pump_until([&] { return fs::exists(recorded_folder()); }, page_wait);
        return read_file(recorded_folder());
    }

    // Answers the question by pressing its real button once it shows.
    std::function<void()> answer(int response) {
        // Called on each turn of the wait, with no question there at first. `answered_` keeps it
        // to one press, even if the dialog is still shown on the next turn.
        return [this, response] {
            GtkMessageDialog* dialog = shown_question();
            if (dialog == nullptr || answered_) {
                return;
            }
            answered_ = true;
            // Text, title and owner are read before the press, which can take the dialog away.
            question_text_ = dialog_text(dialog);
            question_title_ = gtk_window_get_title(GTK_WINDOW(dialog));
            GtkWindow* owner = gtk_window_get_transient_for(GTK_WINDOW(dialog));
            // A question without an owner leaves an empty title, which a test on the owner's title
            // then reports.
            owner_title_ = owner != nullptr ? gtk_window_get_title(owner) : "";
            gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), response)));
        };
    }
    // The script writes beside the path it was started by, so this file tells which copy ran, not
    // just that one did.
    fs::path opened() const { return fs::path(cad_.string() + ".opened"); }

    fs::path cad_;
    // Also the proof in some tests that no question came: it stays false unless a button was
    // pressed.
    bool answered_ = false;
    std::string question_text_, question_title_, owner_title_;
};

TEST_F(DrawingTest, OkStartsTheCadProgramAndThePageHearsOnlyAfterItExited) {
    // As in the program, which ignores SIGPIPE; the CAD program must not inherit that.
    const auto before = std::signal(SIGPIPE, SIG_IGN);
    // The drawing does not exist on this machine; its path has to reach the program unchanged.
    const auto reports = run_page(json::array({json::array({"download_success", {{"path", "C:/d/x.dxf"}}})}),
                                  answer(GTK_RESPONSE_OK));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].answer, (json{{"ok", true}, {"value", nullptr}}));
    EXPECT_EQ(question_text_, "使用CAD软件打开此文件吗？");
    EXPECT_EQ(question_title_, "提示");
    EXPECT_EQ(owner_title_, "衡锦匣 pages");
    // The program had finished when the page was answered, and got the path as sent.
    EXPECT_EQ(read_file(opened()), "C:/d/x.dxf;");
    EXPECT_FALSE(fs::exists(recorded_folder()));
    std::signal(SIGPIPE, before);
    // The script copied the SigIgn mask from /proc, which is written in hexadecimal.
    const auto ignored = std::stoull(read_file(fs::path(cad_.string() + ".ignored")), nullptr, 16);
    // Signal n is bit n - 1 of the mask. SIGPIPE is 13 on Linux, thus bit 12, value 0x1000; if
    // set, the program started out ignoring it.
    EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u);
}

TEST_F(DrawingTest, CancelShowsTheFileInTheFileManagerInstead) {
    conf::testing::LogCapture log;
    // The space in the name checks that the path survives as one argument and one line of the log.
    const fs::path drawing = root_ / "downloads" / "a b.dxf";
    const auto reports = run_page(json::array({json::array({"download_success", {{"path", drawing.string()}}})}),
                                  answer(GTK_RESPONSE_CANCEL));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].answer, (json{{"ok", true}, {"value", nullptr}}));
    EXPECT_TRUE(answered_);
    EXPECT_EQ(shown_folder(), drawing.parent_path().string());
    EXPECT_FALSE(fs::exists(opened()));

    std::vector<std::string> lines;
    for (const auto& line : log.lines()) {
        // The "output=" lines are left out, as they depend on how the folder was opened; the rest
        // must match in number and order.
        if (line.target == "kelmo::app::cmd" || (line.target == "kelmo::utils" && !line.message.starts_with("output="))) {
            lines.push_back(line.message);
        }
    }
    std::string windows_path = drawing.string();
    // The open_file line shows the path with backslashes: "/a/b.dxf" stands there as "\a\b.dxf".
    std::ranges::replace(windows_path, '/', '\\');
    EXPECT_EQ(lines, (std::vector<std::string>{"download_success path= " + drawing.string(),
                                               "The file is a dxf file. file=" + drawing.string(),
                                               "open_file: " + windows_path}));
}

TEST_F(DrawingTest, OtherFilesAndCapitalSuffixesGoStraightToTheFileManager) {
    // The suffix is compared with its case, so "DXF" does not count as a drawing to ask about.
    const fs::path drawing = root_ / "downloads" / "x.DXF";
    // The answer is passed although no question is expected: if one came, it would be pressed, and
    // `answered_` would report it without a long wait.
    const auto reports = run_page(json::array({json::array({"download_success", {{"path", drawing.string()}}})}),
                                  answer(GTK_RESPONSE_OK));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(answered_);
    EXPECT_EQ(shown_folder(), drawing.parent_path().string());
}

TEST_F(DrawingTest, ACadProgramThatIsNotThereIsNotAskedAbout) {
    // The program is looked for before the question is asked; a path that does not exist leads
    // straight to the file manager.
    set_cad_program((root_ / "bin" / "no-such-cad").string());
    const fs::path drawing = root_ / "downloads" / "x.dxf";
    const auto reports = run_page(json::array({json::array({"download_success", {{"path", drawing.string()}}})}),
                                  answer(GTK_RESPONSE_OK));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(answered_);
    EXPECT_EQ(shown_folder(), drawing.parent_path().string());
}

TEST_F(DrawingTest, AFolderAsCadProgramIsAskedAboutAndFallsBackToTheFileManager) {
    // A folder passes the test for existence, so the question is asked, but it cannot be started.
    // The page still hears success, and the drawing's folder is shown.
    set_cad_program((root_ / "downloads").string());
    fs::create_directories(root_ / "downloads");
    const fs::path drawing = root_ / "downloads" / "x.dxf";
    const auto reports = run_page(json::array({json::array({"download_success", {{"path", drawing.string()}}})}),
                                  answer(GTK_RESPONSE_OK));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].answer, (json{{"ok", true}, {"value", nullptr}}));
    EXPECT_TRUE(answered_);
    EXPECT_EQ(shown_folder(), drawing.parent_path().string());
}

// Each call has a task of its own: the second question is up while the first still waits.
TEST_F(DrawingTest, TwoDrawingsAskTwoQuestionsAtOnce) {
    std::size_t most_at_once = 0;
    bool pressed = false;
    // Both calls go out in one step, so neither waits for the other's answer on the page's side.
    const auto reports = run_page(
        json::array({json::array({"together", json::array({json::array({"download_success", {{"path", "a.dxf"}}}),
                                                           json::array({"download_success", {{"path", "b.dxf"}}})})})}),
        [&] {
            const auto questions = shown_dialogs();
            most_at_once = std::max(most_at_once, questions.size());
            // Nothing is pressed until both questions show. If the calls ran one after the other,
            // the second would never appear, and the missing report would fail the test.
            if (questions.size() == 2 && !pressed) {
                pressed = true;
                for (GtkMessageDialog* dialog : questions) {
                    gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK)));
                }
            }
        });
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(most_at_once, 2u);
    EXPECT_EQ(reports[0].answer, json::parse(R"([{"ok":true,"value":null},{"ok":true,"value":null}])"));
    const std::string opened_paths = read_file(opened());
    // Two processes append to one file, and either may end first; each writes its path in a single
    // piece.
    EXPECT_TRUE(opened_paths == "a.dxf;b.dxf;" || opened_paths == "b.dxf;a.dxf;") << opened_paths;
}

// The program that passed the existence test is the one started, not a namesake on PATH.
TEST_F(DrawingTest, ARelativeCadProgramStartsFromTheWorkingFolder) {
    fs::create_directories(root_ / "work");
    write_script(root_ / "work" / "cad", cad_script);
    // The settings name just "cad". One script of that name lies in this folder and another in
    // bin, which SetUp put first on PATH, so a search through PATH would start the wrong one.
    fs::current_path(root_ / "work");
    set_cad_program("cad");
    const auto reports = run_page(json::array({json::array({"download_success", {{"path", "x.dxf"}}})}),
                                  answer(GTK_RESPONSE_OK));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(read_file(root_ / "work" / "cad.opened"), "x.dxf;");
    // The copy in bin would have left its record here.
    EXPECT_FALSE(fs::exists(opened()));
}

}  // namespace
}  // namespace kelmo::app::cmd
