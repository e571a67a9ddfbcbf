#include "shell/gtk/desktop/gtk_save_dialog.hpp"

#include <gtk/gtk.h>

#include "shell/run_on_main_thread.hpp"

namespace vistrel::shell::desktop {
namespace {

std::string take_string(gchar* text) {
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// Main thread: shows `dialog` and runs a nested loop until it answers. Not modal, unlike
// gtk_dialog_run: a modal dialog takes every click of the program, the tray menu's "Sair"
// included. The end of the event loop answers it, so "Sair" never waits for the user.
int run_until_answered(EventLoop& loop, GtkWidget* dialog) {
    struct Wait {
        GMainLoop* nested = g_main_loop_new(nullptr, FALSE);
        int response = GTK_RESPONSE_NONE;
    } wait;
    auto on_response = +[](GtkDialog*, int response, gpointer data) {
        auto* wait = static_cast<Wait*>(data);
        wait->response = response;
        g_main_loop_quit(wait->nested);
    };
    const gulong answered = g_signal_connect(dialog, "response", G_CALLBACK(on_response), &wait);
    // Closed by its window's close button: answered (GtkDialog does that) but not destroyed.
    const gulong kept = g_signal_connect(dialog, "delete-event", G_CALLBACK(gtk_true), nullptr);
    const auto closer = loop.add_stop_hook([dialog] { gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT); });
    gtk_window_present(GTK_WINDOW(dialog));
    g_main_loop_run(wait.nested);
    loop.remove_stop_hook(closer);
    g_signal_handler_disconnect(dialog, answered);
    g_signal_handler_disconnect(dialog, kept);
    g_main_loop_unref(wait.nested);
    return wait.response;
}

std::optional<SaveDialogAnswer> run_save_dialog(EventLoop& loop, const std::string& title,
                                                const std::string& suggested_name, const SaveDialogFilter& filter) {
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
    if (run_until_answered(loop, dialog) == GTK_RESPONSE_ACCEPT) {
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
    explicit GtkDialogs(EventLoop& loop) : loop_(loop) {}

    Result<std::optional<SaveDialogAnswer>> save_file_dialog(const std::string& title,
                                                             const std::string& suggested_name,
                                                             const SaveDialogFilter& filter) override {
        auto answer = run_on_main_thread(loop_, [&] { return run_save_dialog(loop_, title, suggested_name, filter); });
        // The loop has stopped: the program is ending and no dialog was shown.
        if (!answer) return std::optional<SaveDialogAnswer>();
        return *answer;
    }

private:
    EventLoop& loop_;
};

}  // namespace

std::unique_ptr<Dialogs> make_gtk_dialogs(EventLoop& loop) {
    return std::make_unique<GtkDialogs>(loop);
}

}  // namespace vistrel::shell::desktop
