/*
 * Shows GTK's file chooser without blocking and hands the choice to a callback as JSON: a path, an
 * array of paths, or null when the user cancels. choose_files builds the dialog from the request,
 * with filters, starting place and owner, and connects on_response. The callback lives in a
 * Pending object tied to that signal connection, so it is freed with the dialog whether or not an
 * answer came.
 */
#include <gtk/gtk.h>

#include <cctype>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "gtk/message_dialog.hpp"
#include "gtk/native.hpp"
#include "main_thread.hpp"
#include "platform.hpp"

namespace framework::gtk {
namespace {

// "exe" matches "a.exe" and "A.EXE" alike.
std::string pattern_for(const std::string& extension) {
    // Without this case the result would be "*.*", which leaves out names without a dot.
    if (extension == "*") return "*";
    std::string pattern = "*.";
    // The unsigned type matters: isalpha is undefined for negative values, which bytes of
    // non-ASCII text can be as plain char. For "mp3" the loop yields "*.[mM][pP]3".
    for (const unsigned char c : extension) {
        if (std::isalpha(c)) pattern += fmt::format("[{}{}]", char(std::tolower(c)), char(std::toupper(c)));
        else pattern += static_cast<char>(c);
    }
    return pattern;
}

void add_filters(GtkFileChooser* chooser, const std::vector<platform::FileFilter>& filters) {
    for (const auto& filter : filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (const auto& extension : filter.extensions) gtk_file_filter_add_pattern(gtk_filter, pattern_for(extension).c_str());
        // The chooser takes over the new filter's floating reference, so nothing is released here.
        gtk_file_chooser_add_filter(chooser, gtk_filter);
    }
}

// Sets where the dialog starts. An existing directory is opened as the folder; otherwise the path
// is taken as a file.
void place_at(GtkFileChooser* chooser, const std::string& path, GtkFileChooserAction action) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // With the error code a missing or unreadable path counts as no directory instead of throwing.
    if (fs::is_directory(path, ec)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
    } else if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
        // The file to save need not exist yet, so folder and name are set apart:
        // "/home/u/report.txt" gives "/home/u" and "report.txt". A bare "report.txt" leaves the
        // folder as it was.
        const fs::path p(path);
        if (p.has_parent_path()) gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
        gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
    } else {
        gtk_file_chooser_set_filename(chooser, path.c_str());
    }
}

// The shape follows the request, not the count: with multiple set, a single chosen file still
// comes as an array of one.
nlohmann::ordered_json chosen(GtkFileChooser* chooser, bool multiple) {
    if (!multiple) {
        gchar* name = gtk_file_chooser_get_filename(chooser);
        nlohmann::ordered_json path = name ? nlohmann::ordered_json(name) : nlohmann::ordered_json(nullptr);
        g_free(name);
        return path;
    }
    nlohmann::ordered_json paths = nlohmann::ordered_json::array();
    GSList* names = gtk_file_chooser_get_filenames(chooser);
    for (GSList* n = names; n; n = n->next) paths.push_back(static_cast<const char*>(n->data));
    // The JSON array has copied the names, so the list and its strings can go.
    g_slist_free_full(names, g_free);
    return paths;
}

struct Pending {
    std::function<void(nlohmann::ordered_json)> done;
    bool multiple;
};

void on_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    // Any response other than accept, closing the window included, gives null.
    pending->done(response == GTK_RESPONSE_ACCEPT ? chosen(GTK_FILE_CHOOSER(dialog), pending->multiple)
                                                  : nlohmann::ordered_json(nullptr));
    // Comes last: the choice is read from the dialog, and destroying it drops the connection that
    // owns pending.
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Runs when the signal connection goes away, which makes it the one place where Pending is
// deleted.
void drop_pending(gpointer data, GClosure*) { delete static_cast<Pending*>(data); }

}  // namespace
}  // namespace framework::gtk

namespace framework::platform {

void choose_files(const FileChoice& choice, std::function<void(nlohmann::ordered_json)> done) {
    FRAMEWORK_ASSERT_MAIN_THREAD();
    // Save wins when both save and directory are set.
    const auto action = choice.save        ? GTK_FILE_CHOOSER_ACTION_SAVE
                        : choice.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                           : GTK_FILE_CHOOSER_ACTION_OPEN;
    // The button labels come from GTK's own translations, so they match the user's language
    // without texts of the application.
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        choice.title.c_str(), nullptr, action, g_dgettext("gtk30", "_Cancel"), GTK_RESPONSE_CANCEL,
        g_dgettext("gtk30", choice.save ? "_Save" : "_Open"), GTK_RESPONSE_ACCEPT, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    // GTK does not allow selecting several files in save mode.
    const bool multiple = choice.multiple && !choice.save;
    gtk_file_chooser_set_select_multiple(chooser, multiple);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, choice.save);
    gtk::add_filters(chooser, choice.filters);
    if (choice.default_path) gtk::place_at(chooser, *choice.default_path, action);
    gtk::attach_to_owner(GTK_WINDOW(dialog), choice.owner ? gtk::native_window(*choice.owner) : nullptr);
    // A dialog destroyed unanswered drops done unrun.
    g_signal_connect_data(dialog, "response", G_CALLBACK(gtk::on_response), new gtk::Pending{std::move(done), multiple},
                          gtk::drop_pending, GConnectFlags(0));
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace framework::platform
