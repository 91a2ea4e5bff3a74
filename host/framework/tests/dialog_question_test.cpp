#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include <framework/dialog.hpp>
#include <framework/failure.hpp>

#include "app_fixture.hpp"
#include "gtk_driving.hpp"

namespace framework {
namespace {

using namespace framework::testing_gtk;
using framework::testing::pump_until;

GtkDialog* wait_for_dialog() {
    GtkDialog* dialog = nullptr;
    pump_until([&] {
        auto shown = toplevels_of(GTK_TYPE_MESSAGE_DIALOG);
        dialog = shown.empty() ? nullptr : GTK_DIALOG(shown.front());
        return dialog != nullptr;
    });
    return dialog;
}

std::string text_of(GtkDialog* dialog) {
    gchar* text = nullptr;
    g_object_get(dialog, "text", &text, nullptr);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

struct Answer {
    std::atomic<bool> given{false};
    std::atomic<bool> value{false};
    std::atomic<bool> on_main{true};
};

void ask_into(Answer& answer, Question question) {
    ask(std::move(question), [&answer](bool value) {
        answer.value = value;
        answer.on_main = g_main_context_is_owner(g_main_context_default()) != FALSE;
        answer.given = true;
    });
}

class DialogTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (auto* window : toplevels_of(GTK_TYPE_MESSAGE_DIALOG)) gtk_widget_destroy(GTK_WIDGET(window));
        drain();
    }
};

TEST_F(DialogTest, QuestionShowsTitleTextInformationIconAndStockButtons) {
    Answer answer;
    ask_into(answer, Question{"提示", "你确定要关闭衡锦匣吗?", Buttons::ok_cancel, std::nullopt});
    GtkDialog* dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(dialog)), "提示");
    EXPECT_EQ(text_of(dialog), "你确定要关闭衡锦匣吗?");
    GtkMessageType type{};
    g_object_get(dialog, "message-type", &type, nullptr);
    EXPECT_EQ(type, GTK_MESSAGE_INFO);
    ASSERT_NE(gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_OK), nullptr);
    ASSERT_NE(gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_CANCEL), nullptr);
    EXPECT_EQ(gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_YES), nullptr);

    gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_OK)));
    ASSERT_TRUE(pump_until([&] { return answer.given.load(); }));
    EXPECT_TRUE(answer.value);
    EXPECT_FALSE(answer.on_main) << "the body runs on the question's own thread";
    EXPECT_TRUE(toplevels_of(GTK_TYPE_MESSAGE_DIALOG).empty());
}

TEST_F(DialogTest, EveryWayOutButAcceptingAnswersFalse) {
    struct Case {
        const char* name;
        Buttons buttons;
        std::function<void(GtkDialog*)> leave;
    };
    const Case cases[] = {
        {"No", Buttons::yes_no,
         [](GtkDialog* d) { gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(d, GTK_RESPONSE_NO))); }},
        {"Cancel", Buttons::ok_cancel,
         [](GtkDialog* d) { gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(d, GTK_RESPONSE_CANCEL))); }},
        {"Escape", Buttons::yes_no, [](GtkDialog* d) { press_key(GTK_WINDOW(d), GDK_KEY_Escape); }},
        {"closing", Buttons::ok_cancel, [](GtkDialog* d) { gtk_window_close(GTK_WINDOW(d)); }},
    };
    for (const auto& c : cases) {
        Answer answer;
        answer.value = true;
        ask_into(answer, Question{"t", "q", c.buttons, std::nullopt});
        GtkDialog* dialog = wait_for_dialog();
        ASSERT_NE(dialog, nullptr) << c.name;
        drain();
        c.leave(dialog);
        ASSERT_TRUE(pump_until([&] { return answer.given.load(); })) << c.name;
        EXPECT_FALSE(answer.value) << c.name;
    }
}

TEST_F(DialogTest, BlockingQuestionWaitsForYesOnATaskThread) {
    std::atomic<bool> done{false};
    std::atomic<bool> result{false};
    std::thread task([&] {
        result = ask_blocking(Question{"t", "install?", Buttons::yes_no, std::nullopt});
        done = true;
    });
    GtkDialog* dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(done) << "the task waits while the question is open";
    gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_YES)));
    ASSERT_TRUE(pump_until([&] { return done.load(); }));
    task.join();
    EXPECT_TRUE(result);
}

TEST_F(DialogTest, BlockingQuestionOnTheMainThreadKeepsTheLoopRunning) {
    g_idle_add(
        [](gpointer) -> gboolean {
            auto shown = toplevels_of(GTK_TYPE_MESSAGE_DIALOG);
            if (shown.empty()) return G_SOURCE_CONTINUE;
            gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(GTK_DIALOG(shown.front()), GTK_RESPONSE_OK)));
            return G_SOURCE_REMOVE;
        },
        nullptr);
    EXPECT_TRUE(ask_blocking(Question{"t", "q", Buttons::ok_cancel, std::nullopt}));
}

TEST_F(DialogTest, MessageHasOneOkButton) {
    show_message(Question{"提示", "已经是最新版本,无需更新!", Buttons::ok, std::nullopt});
    GtkDialog* dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(text_of(dialog), "已经是最新版本,无需更新!");
    for (auto response : {GTK_RESPONSE_CANCEL, GTK_RESPONSE_YES, GTK_RESPONSE_NO})
        EXPECT_EQ(gtk_dialog_get_widget_for_response(dialog, response), nullptr);
    EXPECT_NE(gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_OK), nullptr);
}

TEST_F(DialogTest, FailureInTheBodyEndsOnlyItsThread) {
    std::atomic<int> reports{0};
    std::string reported;
    set_failure_hook([&](std::optional<std::string_view> message, const std::source_location&) {
        reported = message.value_or("");
        ++reports;
    });
    ask(Question{"t", "q", Buttons::ok_cancel, std::nullopt}, [](bool) { fail("body broke"); });
    GtkDialog* dialog = wait_for_dialog();
    ASSERT_NE(dialog, nullptr);
    gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_OK)));
    ASSERT_TRUE(pump_until([&] { return reports.load() > 0; }));
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(reported, "body broke");
    set_failure_hook(nullptr);
}

}  // namespace
}  // namespace framework
