#include "shell/gtk/desktop/gtk_save_dialog.hpp"

#include <gtk/gtk.h>

namespace vistrel::shell::desktop {
namespace {

std::string take_string(gchar* text) {
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// Main thread: shows the dialog and runs a nested loop until it closes.
std::optional<SaveDialogAnswer> run_save_dialog(const std::string& title, const std::string& suggested_name,
                                                const SaveDialogFilter& filter) {
    GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancelar",
                                                    GTK_RESPONSE_CANCEL, "_Salvar", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, suggested_name.c_str());
    GtkFileFilter* file_filter = gtk_file_filter_new();
    gtk_file_filter_set_name(file_filter, filter.name.c_str());
    for (const auto& extension : filter.extensions)
        gtk_file_filter_add_pattern(file_filter, ("*." + extension).c_str());
    gtk_file_chooser_add_filter(chooser, file_filter);  // takes the filter

    std::optional<SaveDialogAnswer> answer;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        // A location without a local path (another machine, a virtual folder) comes back as its URI.
        if (std::string path = take_string(gtk_file_chooser_get_filename(chooser)); !path.empty())
            answer = SaveDialogAnswer{SaveDialogAnswer::Kind::Path, std::move(path)};
        else if (std::string uri = take_string(gtk_file_chooser_get_uri(chooser)); !uri.empty())
            answer = SaveDialogAnswer{SaveDialogAnswer::Kind::Url, std::move(uri)};
    }
    gtk_widget_destroy(dialog);
    return answer;
}

class GtkDialogs final : public Dialogs {
public:
    explicit GtkDialogs(GtkMainThread main_thread) : main_(main_thread) {}

    Result<std::optional<SaveDialogAnswer>> save_file_dialog(const std::string& title,
                                                             const std::string& suggested_name,
                                                             const SaveDialogFilter& filter) override {
        return main_.run([&] { return run_save_dialog(title, suggested_name, filter); });
    }

private:
    GtkMainThread main_;
};

}  // namespace

std::unique_ptr<Dialogs> make_gtk_dialogs(GtkMainThread main_thread) {
    return std::make_unique<GtkDialogs>(main_thread);
}

}  // namespace vistrel::shell::desktop
