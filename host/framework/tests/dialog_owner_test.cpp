#include <atomic>

#include <gtk/gtk.h>

#include <framework/dialog.hpp>

#include "app_fixture.hpp"
#include "gtk/native.hpp"
#include "gtk_driving.hpp"

namespace framework::testing {
namespace {

GtkDialog* shown_dialog() {
    GtkDialog* dialog = nullptr;
    pump_until([&] {
        auto shown = testing_gtk::toplevels_of(GTK_TYPE_MESSAGE_DIALOG);
        dialog = shown.empty() ? nullptr : GTK_DIALOG(shown.front());
        return dialog != nullptr;
    });
    return dialog;
}

class DialogOwner : public AppFixture {};

TEST_F(DialogOwner, QuestionIsModalToItsOwnerAlone) {
    Builder builder;
    auto app = build(builder);
    auto owner = app.window_builder("main", "./index.html").build();
    auto other = app.window_builder("other", "./other.html").build();
    ASSERT_TRUE(owner && other);

    std::atomic<int> answer{-1};
    ask(Question{"提示", "确定重启衡锦匣吗?", Buttons::ok_cancel, *owner}, [&](bool value) { answer = value; });
    GtkDialog* dialog = shown_dialog();
    ASSERT_NE(dialog, nullptr);
    GtkWindow* native_owner = gtk::native_window(*owner);
    EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(dialog)), native_owner);
    EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(dialog)));
    // The modal grab holds within the owner's window group; other windows stay usable.
    EXPECT_EQ(gtk_window_get_group(GTK_WINDOW(dialog)), gtk_window_get_group(native_owner));
    EXPECT_NE(gtk_window_get_group(gtk::native_window(*other)), gtk_window_get_group(native_owner));

    gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_CANCEL)));
    ASSERT_TRUE(pump_until([&] { return answer != -1; }));
    EXPECT_EQ(answer, 0);
}

TEST_F(DialogOwner, OwnerGoingAwayAnswersFalse) {
    Builder builder;
    auto app = build(builder);
    auto owner = app.window_builder("main", "./index.html").build();
    ASSERT_TRUE(owner);
    std::atomic<int> answer{-1};
    ask(Question{"提示", "q", Buttons::yes_no, *owner}, [&](bool value) { answer = value; });
    ASSERT_NE(shown_dialog(), nullptr);
    gtk_widget_destroy(GTK_WIDGET(gtk::native_window(*owner)));
    ASSERT_TRUE(pump_until([&] { return answer != -1; }));
    EXPECT_EQ(answer, 0);
}

}  // namespace
}  // namespace framework::testing
