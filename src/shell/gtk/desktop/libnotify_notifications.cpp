#include "shell/gtk/desktop/libnotify_notifications.hpp"

#include <future>
#include <thread>

#include <fmt/format.h>
#include <libnotify/notify.h>

#include "shell/gtk/desktop/main_thread.hpp"
#include "shell/gtk/desktop/notification_markup.hpp"

namespace vistrel::shell::desktop {
namespace {

// The thread that talks to the service, with a loop of its own so that libnotify's D-Bus
// signals are dispatched there and never on the GTK main thread.
struct NotifyThread {
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);

    ~NotifyThread() {
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    static void run(std::shared_ptr<NotifyThread> self, std::string app_name) {
        g_main_context_push_thread_default(self->context);
        notify_init(app_name.c_str());
        g_main_loop_run(self->loop);
        notify_uninit();
        g_main_context_pop_thread_default(self->context);
    }
};

Result<void> show_now(const std::string& title, const std::string& body) {
    if (!notify_is_initted()) return fail("notifications could not be set up");
    NotifyNotification* notification =
        notify_notification_new(title.c_str(), plain_text_body(body).c_str(), "vistrel");
    GError* error = nullptr;
    const bool shown = notify_notification_show(notification, &error);
    g_object_unref(notification);
    if (shown) return {};
    std::string reason = error ? error->message : "unknown failure";
    g_clear_error(&error);
    return fail(fmt::format("the notification could not be shown: {}", reason));
}

class LibnotifyNotifications final : public Notifications {
public:
    LibnotifyNotifications(std::string app_name, std::chrono::milliseconds answer_limit)
        : thread_(std::make_shared<NotifyThread>()), answer_limit_(answer_limit) {
        std::thread(NotifyThread::run, thread_, std::move(app_name)).detach();
    }

    // The thread may still be stuck in a call to a hung service: it is told to stop and
    // ends by itself once that call returns.
    ~LibnotifyNotifications() override {
        post_to_context(thread_->context, [loop = thread_->loop] { g_main_loop_quit(loop); });
    }

    Result<void> show_notification(const std::string& title, const std::string& body) override {
        auto answer = std::make_shared<std::promise<Result<void>>>();
        auto future = answer->get_future();
        post_to_context(thread_->context, [answer, title, body] { answer->set_value(show_now(title, body)); });
        if (future.wait_for(answer_limit_) != std::future_status::ready)
            return fail("the notification service did not answer");
        return future.get();
    }

private:
    std::shared_ptr<NotifyThread> thread_;
    std::chrono::milliseconds answer_limit_;
};

}  // namespace

std::unique_ptr<Notifications> make_libnotify_notifications(std::string app_name,
                                                            std::chrono::milliseconds answer_limit) {
    return std::make_unique<LibnotifyNotifications>(std::move(app_name), answer_limit);
}

}  // namespace vistrel::shell::desktop
