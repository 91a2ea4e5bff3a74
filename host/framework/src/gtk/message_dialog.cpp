/*
 * Shows a message dialog without blocking and hands its answer to a callback. The "response" and
 * "destroy" handlers share one heap-held Pending: whichever runs first takes the callback, and the
 * other finds it empty. present_dialog looks up the owner's GTK window and passes on to
 * present_message_dialog, which builds the dialog, ties it to the owner and connects the handlers
 * before showing it.
 */
#include "gtk/message_dialog.hpp"

#include "main_thread.hpp"
#include "gtk/native.hpp"

#include <memory>

namespace framework::gtk {

namespace {

struct Pending {
    std::function<void(bool)> on_answer;

    // Empties the member before the call, so a second answer that arrives while fn runs returns at
    // once. The explicit nullptr is needed because a moved-from std::function may still hold
    // something.
    void answer(bool value) {
        if (!on_answer) return;
        auto fn = std::move(on_answer);
        on_answer = nullptr;
        fn(value);
    }
};

// Closing the dialog or pressing Escape also arrives here, with a response that counts as false.
// GTK leaves the dialog open after a response, so it is destroyed here; on_destroy then finds the
// answer already given.
void on_response(GtkDialog* dialog, gint response, gpointer data) {
    static_cast<Pending*>(data)->answer(response == GTK_RESPONSE_OK || response == GTK_RESPONSE_YES);
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void on_destroy(GtkWidget*, gpointer data) { static_cast<Pending*>(data)->answer(false); }

void drop_pending(gpointer data, GClosure*) { delete static_cast<Pending*>(data); }

GtkMessageType message_type(platform::DialogKind kind) {
    switch (kind) {
        case platform::DialogKind::warning: return GTK_MESSAGE_WARNING;
        case platform::DialogKind::error: return GTK_MESSAGE_ERROR;
        case platform::DialogKind::info: break;
    }
    return GTK_MESSAGE_INFO;
}

const char* icon_name(platform::DialogKind kind) {
    switch (kind) {
        case platform::DialogKind::warning: return "dialog-warning";
        case platform::DialogKind::error: return "dialog-error";
        case platform::DialogKind::info: break;
    }
    return "dialog-information";
}

// GTK 3 message dialogs show no icon of their own; the deprecated image slot still shows one.
void show_icon(GtkMessageDialog* dialog, platform::DialogKind kind) {
    GtkWidget* image = gtk_image_new_from_icon_name(icon_name(kind), GTK_ICON_SIZE_DIALOG);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_message_dialog_set_image(dialog, image);
    G_GNUC_END_IGNORE_DEPRECATIONS
    // Setting the image resets the kind that accessibility tools read.
    g_object_set(dialog, "message-type", message_type(kind), nullptr);
}

void add_buttons(GtkDialog* dialog, const platform::DialogSpec& spec) {
    // GTK's own stock captions unless the caller names its own.
    const bool yes_no = spec.buttons == Buttons::yes_no;
    const char* accept = yes_no ? "_Yes" : "_OK";
    const char* decline = yes_no ? "_No" : "_Cancel";
    const auto caption = [](const std::optional<std::string>& label, const char* stock) {
        // A caller's label is used as it stands, while a stock caption is looked up in GTK's own
        // translations. The underscore marks the letter that works as the keyboard mnemonic.
        return label ? label->c_str() : g_dgettext("gtk30", stock);
    };
    // The declining button is added first: yes_no gives No then Yes, and ok gives the accepting
    // button alone.
    if (spec.buttons != Buttons::ok)
        gtk_dialog_add_button(dialog, caption(spec.cancel_label, decline), yes_no ? GTK_RESPONSE_NO : GTK_RESPONSE_CANCEL);
    gtk_dialog_add_button(dialog, caption(spec.ok_label, accept), yes_no ? GTK_RESPONSE_YES : GTK_RESPONSE_OK);
}

// A dialog the loop cannot show answers false.
}  // namespace

void attach_to_owner(GtkWindow* dialog, GtkWindow* owner) {
    // A window group of its own keeps the modal grab to the owner and its dialogs.
    if (!owner) {
        GtkWindowGroup* group = gtk_window_group_new();
        gtk_window_group_add_window(group, dialog);
        // The group keeps itself alive through its member window, which holds its own reference.
        g_object_unref(group);
        gtk_window_set_position(dialog, GTK_WIN_POS_CENTER);
        return;
    }
    // Windows without a group of their own share GTK's default one. Adding the dialog to that
    // would let its modal grab block all of them.
    if (!gtk_window_has_group(owner)) {
        GtkWindowGroup* group = gtk_window_group_new();
        gtk_window_group_add_window(group, owner);
        g_object_unref(group);
    }
    gtk_window_group_add_window(gtk_window_get_group(owner), dialog);
    gtk_window_set_transient_for(dialog, owner);
    // When the owner goes, the dialog goes too, and on_destroy answers false.
    gtk_window_set_destroy_with_parent(dialog, TRUE);
    gtk_window_set_position(dialog, GTK_WIN_POS_CENTER_ON_PARENT);
    gtk_window_set_modal(dialog, TRUE);
}

void present_message_dialog(const platform::DialogSpec& spec, GtkWindow* owner, std::function<void(bool)> on_answer) {
    // The text is an argument and not the format, so a '%' in it is shown as written.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GtkDialogFlags(0), message_type(spec.kind), GTK_BUTTONS_NONE,
                                               "%s", spec.text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), spec.title.c_str());
    show_icon(GTK_MESSAGE_DIALOG(dialog), spec.kind);
    add_buttons(GTK_DIALOG(dialog), spec);
    attach_to_owner(GTK_WINDOW(dialog), owner);

    auto* pending = new Pending{std::move(on_answer)};
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    // Only this connection carries drop_pending, so the shared Pending is deleted once, after
    // on_destroy has had its turn.
    g_signal_connect_data(dialog, "destroy", G_CALLBACK(on_destroy), pending, drop_pending, GConnectFlags(0));
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace framework::gtk

namespace framework::platform {

void present_dialog(const DialogSpec& spec, std::function<void(bool)> on_answer) {
    FRAMEWORK_ASSERT_MAIN_THREAD();
    // An owner whose window has already gone gives null, and the dialog then opens centred and
    // blocks nothing.
    gtk::present_message_dialog(spec, spec.owner ? gtk::native_window(*spec.owner) : nullptr, std::move(on_answer));
}

}  // namespace framework::platform
