/*
 * Implements the clipboard facility on GTK. Text or an image is packed into a heap Offer. On the
 * main thread the CLIPBOARD selection is then taken, with callbacks that serve the Offer on
 * request and free it when ownership passes on. The writers check or convert their input on the
 * calling thread and wait for the main thread's result.
 */
#include "shell/gtk/desktop/gtk_clipboard.hpp"

#include <gtk/gtk.h>

#include "shell/gtk/desktop/pixbuf.hpp"
#include "shell/run_on_main_thread.hpp"

namespace vistrel::shell::desktop {
namespace {

// What the clipboard hands out on request: text or an image.
struct Offer {
    std::string text;
    PixbufPtr image;
};

// Called by GTK each time a paste asks for data; an Offer with an image serves the image,
// otherwise its text.
void on_request(GtkClipboard*, GtkSelectionData* selection, guint, gpointer data) {
    const auto* offer = static_cast<const Offer*>(data);
    if (offer->image) gtk_selection_data_set_pixbuf(selection, offer->image.get());
    else gtk_selection_data_set_text(selection, offer->text.data(), static_cast<gint>(offer->text.size()));
}

// Runs when the selection is lost or replaced, ending the Offer's life.
void on_clear(GtkClipboard*, gpointer data) { delete static_cast<Offer*>(data); }

// Main thread.
Result<void> take_clipboard(std::unique_ptr<Offer> offer) {
    GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
    if (offer->image) gtk_target_list_add_image_targets(targets, 0, TRUE);
    else gtk_target_list_add_text_targets(targets, 0);
    gint count = 0;
    // GTK copies the table, so the list can be freed next.
    GtkTargetEntry* entries = gtk_target_table_new_from_list(targets, &count);
    gtk_target_list_unref(targets);
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    // offer.get() becomes the callbacks' data; the Offer is released to the clipboard only when
    // this succeeds, otherwise the unique_ptr frees it here.
    const bool taken = gtk_clipboard_set_with_data(clipboard, entries, count, on_request, on_clear, offer.get());
    gtk_target_table_free(entries, count);
    if (!taken) return fail("não foi possível tomar o clipboard");
    offer.release();  // now the clipboard's, freed by on_clear
    return {};
}

class GtkClipboardFacility final : public Clipboard {
public:
    explicit GtkClipboardFacility(EventLoop& loop) : loop_(loop) {}

    Result<void> write_text(const std::string& text) override {
        // Text with a NUL byte or invalid UTF-8 is refused before the clipboard is touched, so the
        // previous contents stay.
        if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
            return fail("o texto contém um byte NUL ou não é UTF-8 válido");
        auto offer = std::make_unique<Offer>();
        offer->text = text;
        // The reference capture of `offer` relies on run_on_main_thread waiting for the work's
        // result.
        return run_on_main_thread(loop_, [&] { return take_clipboard(std::move(offer)); });
    }

    Result<void> write_image(const RgbaPixels& image) override {
        auto pixbuf = pixbuf_from_rgba(image);
        // A conversion error is returned as is, and the clipboard is left untouched.
        if (!pixbuf) return fail(pixbuf.error());
        auto offer = std::make_unique<Offer>();
        offer->image = std::move(*pixbuf);
        return run_on_main_thread(loop_, [&] { return take_clipboard(std::move(offer)); });
    }

private:
    EventLoop& loop_;
};

}  // namespace

std::unique_ptr<Clipboard> make_gtk_clipboard(EventLoop& loop) {
    return std::make_unique<GtkClipboardFacility>(loop);
}

}  // namespace vistrel::shell::desktop
