/*
 * Queues a callable to run once on a GLib context as a default-priority idle source that owns a
 * heap copy of the callable.
 */
#include "shell/gtk/desktop/main_thread.hpp"

namespace vistrel::shell::desktop {

void post_to_context(GMainContext* context, std::function<void()> work) {
    GSource* source = g_idle_source_new();
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_set_callback(
        source,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            // Removing the source after one run makes GLib call the destroy notify, which deletes
            // the heap copy.
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(work)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    g_source_attach(source, context);
    // The attached context keeps its own reference, so this one can be dropped.
    g_source_unref(source);
}

}  // namespace vistrel::shell::desktop
