/*
 * Escapes text for markup through GLib and copies the result into a std::string, freeing GLib's
 * buffer.
 */
#include "shell/gtk/desktop/notification_markup.hpp"

#include <glib.h>

namespace vistrel::shell::desktop {

std::string plain_text_body(std::string_view text) {
    // The explicit length is needed because a string_view need not end with a NUL.
    gchar* escaped = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
    std::string body = escaped;
    g_free(escaped);
    return body;
}

}  // namespace vistrel::shell::desktop
