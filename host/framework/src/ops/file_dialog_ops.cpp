#include "gtk/message_dialog.hpp"
#include "gtk/native.hpp"
#include "ops/op_args.hpp"
#include "ops/page_groups.hpp"

#include <gtk/gtk.h>

#include <filesystem>
#include <vector>

namespace framework::ops {

namespace {

struct Filter {
    std::string name;
    std::vector<std::string> extensions;
};

void from_json(const nlohmann::ordered_json& j, Filter& filter) {
    j.at("name").get_to(filter.name);
    j.at("extensions").get_to(filter.extensions);
}

struct Chooser {
    std::optional<std::string> title;
    std::optional<std::string> default_path;
    std::vector<Filter> filters;
    bool multiple = false;
    bool directory = false;
};

std::expected<Chooser, Error> chooser_of(const nlohmann::ordered_json& json_args) {
    ArgReader args(json_args);
    auto title = args.optional<std::string>("title");
    auto default_path = args.optional<std::string>("defaultPath");
    auto filters = args.optional<std::vector<Filter>>("filters");
    auto multiple = args.optional<bool>("multiple");
    auto directory = args.optional<bool>("directory");
    if (args.error()) return std::unexpected(*args.error());
    return Chooser{title, default_path, filters.value_or(std::vector<Filter>{}), multiple.value_or(false),
                   directory.value_or(false)};
}

// "exe" matches "a.exe" and "A.EXE" alike.
std::string pattern_for(const std::string& extension) {
    if (extension == "*") return "*";
    std::string pattern = "*.";
    for (const unsigned char c : extension) {
        if (std::isalpha(c)) pattern += fmt::format("[{}{}]", char(std::tolower(c)), char(std::toupper(c)));
        else pattern += static_cast<char>(c);
    }
    return pattern;
}

void add_filters(GtkFileChooser* chooser, const std::vector<Filter>& filters) {
    for (const auto& filter : filters) {
        GtkFileFilter* gtk_filter = gtk_file_filter_new();
        gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
        for (const auto& extension : filter.extensions) gtk_file_filter_add_pattern(gtk_filter, pattern_for(extension).c_str());
        gtk_file_chooser_add_filter(chooser, gtk_filter);
    }
}

void place_at(GtkFileChooser* chooser, const std::string& path, GtkFileChooserAction action) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        gtk_file_chooser_set_current_folder(chooser, path.c_str());
    } else if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
        const fs::path p(path);
        if (p.has_parent_path()) gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
        gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
    } else {
        gtk_file_chooser_set_filename(chooser, path.c_str());
    }
}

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
    g_slist_free_full(names, g_free);
    return paths;
}

struct Pending {
    Responder responder;
    bool multiple;
};

void on_response(GtkDialog* dialog, gint response, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    pending->responder.resolve(response == GTK_RESPONSE_ACCEPT ? chosen(GTK_FILE_CHOOSER(dialog), pending->multiple)
                                                               : nlohmann::ordered_json(nullptr));
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

void drop_pending(gpointer data, GClosure*) { delete static_cast<Pending*>(data); }

void run_chooser(Call call, GtkFileChooserAction action) {
    auto options = chooser_of(call.args);
    if (!options) return call.responder.reject(options.error().message);
    if (action == GTK_FILE_CHOOSER_ACTION_OPEN && options->directory) action = GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    const bool saving = action == GTK_FILE_CHOOSER_ACTION_SAVE;
    const std::string title = options->title.value_or(call.app.config().product_name);
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        title.c_str(), nullptr, action, g_dgettext("gtk30", "_Cancel"), GTK_RESPONSE_CANCEL,
        g_dgettext("gtk30", saving ? "_Save" : "_Open"), GTK_RESPONSE_ACCEPT, nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, options->multiple && !saving);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, saving);
    add_filters(chooser, options->filters);
    if (options->default_path) place_at(chooser, *options->default_path, action);
    gtk::attach_to_owner(GTK_WINDOW(dialog), gtk::native_window(call.window));
    // A dialog destroyed unanswered drops the responder, which rejects the call.
    g_signal_connect_data(dialog, "response", G_CALLBACK(on_response),
                          new Pending{std::move(call.responder), options->multiple && !saving}, drop_pending,
                          GConnectFlags(0));
    gtk_widget_show_all(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace

void register_file_dialog_ops(OpTable& table) {
    table.add("dialog", "open", [](Call call) { run_chooser(std::move(call), GTK_FILE_CHOOSER_ACTION_OPEN); });
    table.add("dialog", "save", [](Call call) { run_chooser(std::move(call), GTK_FILE_CHOOSER_ACTION_SAVE); });
}

}  // namespace framework::ops
