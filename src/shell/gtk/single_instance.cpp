/*
 * Lets one running instance own a per-user Unix socket and receive the requests of later starts
 * through it. acquire takes a file lock beside the socket and first tries to hand over to a
 * running instance. Only when nobody answers does it unlink a leftover socket and listen. It
 * returns true when this process should carry on, false when the handover was delivered, and an
 * error on a refusal. The GLib main loop drives the listener: it accepts same-user peers and
 * buffers each one's bytes until the peer closes. It then acknowledges a decoded handover and
 * passes it to the callback.
 */
#include "shell/gtk/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>
#include <glib-unix.h>

#include "log/log.hpp"
#include "shell/gtk/frozen_input.hpp"

namespace vistrel::shell::gtk {
namespace {

// Holds an exclusive lock beside a socket file, so two starts never replace each other's socket.
class StartLock {
public:
    // flock blocks until another start holding the lock releases it. If the file cannot be opened,
    // the start proceeds without a lock.
    explicit StartLock(const std::string& name) {
        fd_ = open((name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    // Closing the descriptor releases the lock.
    ~StartLock() {
        if (fd_ >= 0) close(fd_);
    }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace

// Each GLib source is removed before its descriptor closes. The socket file is unlinked only when
// this instance was listening on it.
SocketSingleInstance::~SocketSingleInstance() {
    for (auto& [fd, client] : clients_) {
        g_source_remove(client.source);
        close(fd);
    }
    if (listener_source_) g_source_remove(listener_source_);
    if (listener_ >= 0) {
        close(listener_);
        unlink(socket_name_.c_str());
    }
}

// Failures that should not stop the program (no socket name, a socket owned by someone else, a
// failed listen) are logged and answered with true.
Result<bool> SocketSingleInstance::acquire(const std::string& identifier, Callback on_second_instance) {
    callback_ = std::move(on_second_instance);
    const auto name = instance_socket_name(identifier);
    if (!name) {
        log::error(log::kShell, fmt::format("instância única indisponível: {}", name.error()));
        return true;
    }
    // Held through handover, unlink and listen, so a concurrent start cannot unlink this socket
    // between the check and the bind.
    StartLock lock(*name);
    const auto handover = hand_over_to_running_instance(*name);
    if (auto refused = refusal_text(handover)) return fail(std::move(*refused));
    if (handover.outcome == Handover::Done) return false;
    if (handover.outcome == Handover::Foreign) {
        log::error(log::kShell, "o soquete de instância única pertence a outro usuário; seguindo sem ele");
        return true;
    }
    unlink(name->c_str());  // left by an instance that is gone
    if (listen_on(*name)) return true;
    log::error(log::kShell, fmt::format("instância única indisponível: {}", std::strerror(errno)));
    return true;
}

bool SocketSingleInstance::listen_on(const std::string& name) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    sockaddr_un address;
    const socklen_t size = to_socket_address(name, address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 8) != 0) {
        // errno is kept across close() because acquire logs strerror(errno) after a false return.
        const int reason = errno;
        close(fd);
        errno = reason;
        return false;
    }
    listener_ = fd;
    socket_name_ = name;
    listener_source_ = g_unix_fd_add(fd, G_IO_IN, reinterpret_cast<GUnixFDSourceFunc>(&on_incoming), this);
    return true;
}

int SocketSingleInstance::on_incoming(int, unsigned, void* self) {
    static_cast<SocketSingleInstance*>(self)->accept_clients();
    return G_SOURCE_CONTINUE;
}

void SocketSingleInstance::accept_clients() {
    for (;;) {
        // Non-blocking, so the loop ends at EAGAIN once the queue is empty; any other accept error
        // ends it as well.
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        if (!peer_is_same_user(fd)) {
            close(fd);
            continue;
        }
        const unsigned source =
            g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), reinterpret_cast<GUnixFDSourceFunc>(&on_client_data), this);
        // Keyed by descriptor, which is how read_client and drop_client find the client.
        clients_.emplace(fd, Client{fd, source, {}});
    }
}

int SocketSingleInstance::on_client_data(int fd, unsigned, void* self) {
    static_cast<SocketSingleInstance*>(self)->read_client(fd);
    return G_SOURCE_CONTINUE;  // a finished client's source is removed by drop_client
}

// A later event continues the read when the data pauses (EAGAIN). Decoding waits for recv to
// return 0 or fail, and a message beyond kLongestHandover is dropped undecoded.
void SocketSingleInstance::read_client(int fd) {
    auto& client = clients_.at(fd);
    char buffer[4096];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            client.received.append(buffer, static_cast<std::size_t>(n));
            if (client.received.size() > kLongestHandover) return drop_client(fd);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        break;  // end of the message, or the peer failed
    }
    auto handover = decode_handover(client.received);
    // Sent only for a handover that decoded; MSG_NOSIGNAL keeps a vanished peer from raising
    // SIGPIPE.
    if (handover) send(fd, kHandoverAcknowledgement, std::strlen(kHandoverAcknowledgement), MSG_NOSIGNAL);
    // The client is dropped whether or not decoding succeeded, and before the callback runs.
    drop_client(fd);
    if (handover && callback_) callback_(std::move(handover->first), std::move(handover->second));
}

// Unknown descriptors are ignored, so dropping a client twice is harmless.
void SocketSingleInstance::drop_client(int fd) {
    auto found = clients_.find(fd);
    if (found == clients_.end()) return;
    g_source_remove(found->second.source);
    close(fd);
    clients_.erase(found);
}

}  // namespace vistrel::shell::gtk
