#include "shell/gtk/desktop/libnotify_notifications.hpp"

#include <fmt/format.h>
#include <libnotify/notify.h>

#include "shell/gtk/desktop/notification_markup.hpp"
#include "shell/log_failure.hpp"
#include "shell/serial_worker.hpp"

namespace vistrel::shell::desktop {
namespace {

// A main context of the notification thread's own: libnotify's D-Bus signals are dispatched
// there, never on the GTK main thread.
struct NotifyContext {
    GMainContext* context = g_main_context_new();
    ~NotifyContext() { g_main_context_unref(context); }

    void dispatch_pending() const {
        while (g_main_context_iteration(context, FALSE)) {
        }
    }
};

Result<void> show_now(const std::string& title, const std::string& body) {
    if (!notify_is_initted()) return fail("não foi possível preparar as notificações");
    NotifyNotification* notification =
        notify_notification_new(title.c_str(), plain_text_body(body).c_str(), "vistrel");
    GError* error = nullptr;
    const bool shown = notify_notification_show(notification, &error);
    g_object_unref(notification);
    if (shown) return {};
    std::string reason = error ? error->message : "falha desconhecida";
    g_clear_error(&error);
    return fail(reason);
}

// Every notification goes through one serial worker: shown in the order asked for, and a
// service that is slow or hung delays only the notifications behind it, never the caller.
class LibnotifyNotifications final : public Notifications {
public:
    explicit LibnotifyNotifications(std::string app_name) : context_(std::make_shared<NotifyContext>()) {
        worker_.post([context = context_, app_name = std::move(app_name)] {
            g_main_context_push_thread_default(context->context);
            notify_init(app_name.c_str());
        });
    }

    Result<void> show_notification(const std::string& title, const std::string& body) override {
        worker_.post([context = context_, title, body] {
            // The caller no longer waits for the outcome: the log is where a failure is seen.
            log_if_failed(show_now(title, body), log::kShell, fmt::format("notificação \"{}\" não exibida", title));
            context->dispatch_pending();
        });
        return {};
    }

private:
    std::shared_ptr<NotifyContext> context_;
    SerialWorker worker_;
};

}  // namespace

std::unique_ptr<Notifications> make_libnotify_notifications(std::string app_name) {
    return std::make_unique<LibnotifyNotifications>(std::move(app_name));
}

}  // namespace vistrel::shell::desktop
