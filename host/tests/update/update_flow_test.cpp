// The host's update flow in a real application: a local update endpoint, the real messages and
// install question shown by GTK and answered by their buttons, the log lines and the failure hook.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <framework/application.hpp>
#include <framework/failure.hpp>

#include "conf/log_capture.hpp"
#include "embedded.hpp"
#include "gtk_driving.hpp"
#include "http_server.hpp"
#include "utils/update_flow.hpp"

namespace kelmo::utils {
namespace {

using namespace std::chrono_literals;
using conf::testing::Line;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;

using framework::testing_gtk::pump_for;
using framework::testing_gtk::pump_until;
using framework::testing_gtk::shown_dialogs;

// Title and text are copies; owner and dialog point at GTK's own objects and hold only while those
// exist.
struct Shown {
    std::string title;
    std::string text;
    GtkWindow* owner = nullptr;
    GtkMessageDialog* dialog = nullptr;
};

// GTK gives null for a title that was never set, which a std::string must not be built from.
Shown describe(GtkMessageDialog* dialog) {
    const char* title = gtk_window_get_title(GTK_WINDOW(dialog));
    return {title ? title : "", framework::testing_gtk::dialog_text(dialog),
            gtk_window_get_transient_for(GTK_WINDOW(dialog)), dialog};
}

std::optional<Shown> wait_for_dialog() {
    std::optional<Shown> shown;
    pump_until([&] {
        auto dialogs = shown_dialogs();
        if (!dialogs.empty()) {
            shown = describe(dialogs.front());
        }
        return shown.has_value();
    });
    return shown;
}

// Clicks the real button, which must exist for this response, and runs the loop until no dialog is
// shown; otherwise the next wait_for_dialog could find the old one.
void press(const Shown& shown, GtkResponseType response) {
    gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(shown.dialog), response)));
    pump_until([&] { return shown_dialogs().empty(); });
}

// Doubled braces are fmt's escape for single ones. In the raw string the backslash and the n stay
// two characters, so they are a JSON escape and become a line break when the reply is parsed.
std::string reply(std::string_view version, std::string_view url) {
    return fmt::format(R"({{"version":"{}","notes":"修复问题\n新增计算器","url":"{}","signature":"c2ln"}})", version,
                       url);
}

// Each test gets an application without windows of its own, a local server in place of the update
// endpoint, and a capture of the log. What the failure hook receives is collected under a mutex,
// so the hook may be called from another thread.
class UpdateFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failure without a message is kept as an empty string, so it still counts in
        // failures().
        framework::set_failure_hook([this](std::optional<std::string_view> message, const std::source_location&) {
            std::lock_guard lock(mutex_);
            failures_.emplace_back(message.value_or(""));
        });
        auto config = framework::parse_config(embedded::config_text());
        ASSERT_TRUE(config.has_value());
        // With the configured windows gone, a test decides by open() whether there is a window
        // "main" to own the dialogs.
        config->windows.clear();
        config->updater.endpoints = {server_.url("127.0.0.1", "/pc/appUpdate")};
        framework::Builder builder;
        auto app = builder.build({std::move(*config), framework::AssetSet(), {}, {}});
        ASSERT_TRUE(app.has_value()) << app.error().message;
        app_.emplace(app->handle());
        server_.route("/page", "<html><body>page</body></html>");
    }
    // Dialogs are destroyed first, then the windows are closed and the loop runs until they are
    // gone. The hook is cleared last because it captures this and must not outlive the fixture.
    void TearDown() override {
        for (auto* dialog : shown_dialogs()) {
            gtk_widget_destroy(GTK_WIDGET(dialog));
        }
        for (auto& window : app_->windows()) {
            (void)window.close();
        }
        pump_until([&] { return app_->windows().empty(); });
        framework::set_failure_hook(nullptr);
    }

    framework::Window open(const std::string& label) {
        auto window = app_->window_builder(label, server_.url("127.0.0.1", "/page")).build();
        EXPECT_TRUE(window.has_value());
        return *window;
    }
    // Returns a copy taken under the lock, so callers can walk it while the hook adds more.
    std::vector<std::string> failures() {
        std::lock_guard lock(mutex_);
        return failures_;
    }
    std::vector<Line> flow_lines() const {
        std::vector<Line> out;
        for (const auto& line : log_.lines()) {
            if (line.target == "kelmo::utils") {
                out.push_back(line);
            }
        }
        return out;
    }
    // The flow's lines may come after run_check_update has returned, so the wanted one is awaited
    // with the GTK loop turning.
    bool logged(const Line& wanted) {
        return pump_until([&] { return std::ranges::count(flow_lines(), wanted) > 0; });
    }

    conf::testing::LogCapture log_;
    framework::testing::HttpServer server_;
    std::optional<framework::AppHandle> app_;
    std::mutex mutex_;
    std::vector<std::string> failures_;
};

TEST_F(UpdateFlowTest, TheSameVersionIsAnnouncedOnlyWhenAskedFor) {
    auto main = open("main");
    server_.route("/pc/appUpdate", reply("1.2.7", "https://dl.test/p.zip"), "application/json");

    run_check_update(*app_, false, std::nullopt);
    // The notes are the server's: their line break is written escaped, never as a line of its own.
    ASSERT_TRUE(logged({log::Level::debug, "kelmo::utils", "check_update response: 修复问题\\n新增计算器"}));
    // An absence cannot be waited for, so the loop gets 300 ms in which a wrong dialog would
    // appear.
    pump_for(300ms);
    EXPECT_THAT(shown_dialogs(), IsEmpty());

    run_check_update(*app_, false, true);
    auto shown = wait_for_dialog();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->title, "提示");
    EXPECT_EQ(shown->text, "当前版本为最新版本,无需更新!");
    EXPECT_NE(shown->owner, nullptr);
    press(*shown, GTK_RESPONSE_OK);

    // front() shows that this line is written before everything else the flow logs, the response
    // included.
    EXPECT_EQ(flow_lines().front(), (Line{log::Level::info, "kelmo::utils", "run_check_update: silent=false has_msg=None"}));
    EXPECT_THAT(flow_lines(), Contains(Line{log::Level::info, "kelmo::utils",
                                            "run_check_update: silent=false has_msg=Some(true)"}));
}

TEST_F(UpdateFlowTest, NothingToInstallIsSaidEvenToASilentCheck) {
    // A 204 carries no release at all, which leads to another text than the reply with the same
    // version 1.2.7 above.
    server_.respond("/pc/appUpdate", "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    run_check_update(*app_, true, std::nullopt);
    auto shown = wait_for_dialog();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->title, "提示");
    EXPECT_EQ(shown->text, "已经是最新版本,无需更新!");
    EXPECT_EQ(shown->owner, nullptr);  // no window "main"
    EXPECT_THAT(flow_lines(), Contains(Line{log::Level::info, "kelmo::utils", "check update info: No updates available"}));
}

TEST_F(UpdateFlowTest, AFailedCheckIsLoggedAndSaid) {
    server_.respond("/pc/appUpdate", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    open("main");
    // The check is silent here, and the error is shown all the same.
    run_check_update(*app_, true, true);
    auto shown = wait_for_dialog();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->text, "版本更新检查出错!");
    EXPECT_THAT(flow_lines(), Contains(Line{log::Level::error, "kelmo::utils",
                                            "check update error: Could not fetch a valid release JSON from the remote"}));
}

TEST_F(UpdateFlowTest, ANewerVersionIsInstalledOnlyAfterYes) {
    open("main");
    // The v in front of the version is dropped in the question below. No route is set for
    // /gone.zip, so an accepted download ends in a 404 that reaches the failure hook.
    server_.route("/pc/appUpdate", reply("v1.3.0", server_.url("127.0.0.1", "/gone.zip")), "application/json");

    run_check_update(*app_, false, std::nullopt);
    auto question = wait_for_dialog();
    ASSERT_TRUE(question.has_value());
    EXPECT_EQ(question->title, "衡锦匣有新版本");
    EXPECT_EQ(question->text,
              "衡锦匣1.3.0版本已发布. \n当前版本:1.2.7.\n现在就安装新版本吗?\n新版本说明:\n修复问题\n新增计算器");
    EXPECT_NE(question->owner, nullptr);
    press(*question, GTK_RESPONSE_NO);
    pump_for(300ms);
    // A started download would have put its 404 here, so an empty list shows that No stopped the
    // flow before it.
    EXPECT_THAT(failures(), IsEmpty());

    // Asked again, and this time installed: the refused download ends the task in the failure hook.
    run_check_update(*app_, false, std::nullopt);
    question = wait_for_dialog();
    ASSERT_TRUE(question.has_value());
    press(*question, GTK_RESPONSE_YES);
    ASSERT_TRUE(pump_until([&] { return !failures().empty(); }));
    EXPECT_THAT(failures().front(), ::testing::HasSubstr(
                                        "Network error: Download request failed with status: 404 Not Found"));
    EXPECT_THAT(shown_dialogs(), IsEmpty());
    const auto prompts = std::ranges::count(flow_lines(), Line{log::Level::info, "kelmo::utils", "prompt_for_install"});
    EXPECT_EQ(prompts, 2);
}

TEST_F(UpdateFlowTest, ASilentCheckInstallsWithoutAQuestion) {
    server_.route("/pc/appUpdate", reply("1.2.8", server_.url("127.0.0.1", "/gone.zip")), "application/json");
    // No window is open and no button is pressed: the 404 in the hook is the proof that the
    // download began without an answer from the user.
    run_check_update(*app_, true, std::nullopt);
    ASSERT_TRUE(pump_until([&] { return !failures().empty(); }));
    EXPECT_THAT(failures().front(), ::testing::HasSubstr("Download request failed with status: 404 Not Found"));
    EXPECT_THAT(shown_dialogs(), IsEmpty());
    EXPECT_THAT(flow_lines(), Contains(Line{log::Level::info, "kelmo::utils", "silent_install"}));
    EXPECT_THAT(flow_lines(), Not(Contains(Line{log::Level::info, "kelmo::utils", "prompt_for_install"})));
}

// Empty notes leave the heading in place with nothing after its line break.
TEST(InstallQuestion, NotesStandAsTheReplyHoldsThem) {
    EXPECT_EQ(install_question("衡锦匣", "1.3.0", "1.2.7", ""),
              "衡锦匣1.3.0版本已发布. \n当前版本:1.2.7.\n现在就安装新版本吗?\n新版本说明:\n");
}

}  // namespace
}  // namespace kelmo::utils
