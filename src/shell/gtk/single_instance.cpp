#include "shell/gtk/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fmt/format.h>
#include <glib-unix.h>

#include "log/log.hpp"

namespace vistrel::shell::gtk {
namespace {

constexpr std::size_t kMaxHandover = 1 << 20;
constexpr int kHandoverSeconds = 2;
constexpr const char* kAcknowledgement = "ok\n";

bool is_abstract(const std::string& name) { return !name.empty() && name.front() == '\0'; }

socklen_t to_address(const std::string& name, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), std::min(name.size(), sizeof address.sun_path - 1));
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + (is_abstract(name) ? 0 : 1));
}

std::optional<ucred> peer_of(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return std::nullopt;
    return peer;
}

bool same_user(int fd) {
    const auto peer = peer_of(fd);
    return peer && peer->uid == getuid();
}

std::vector<std::string> own_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (std::size_t start = 0; start < all.size();) {
        const auto end = all.find('\0', start);
        args.push_back(all.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return args;
}

std::string working_directory() {
    std::error_code failed;
    auto cwd = std::filesystem::current_path(failed);
    return failed ? std::string() : cwd.string();
}

// Holds an exclusive lock beside a socket file, so two starts never replace each other's socket.
class StartLock {
public:
    explicit StartLock(const std::string& name) {
        if (is_abstract(name)) return;
        fd_ = open((name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~StartLock() {
        if (fd_ >= 0) close(fd_);
    }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

private:
    int fd_ = -1;
};

struct Handover {
    enum Outcome { Done, NoInstance, Foreign, Unanswered } outcome;
    pid_t pid = 0;  // the running instance's, when it can be learned
};

std::string unanswered_text(pid_t pid) {
    const std::string which = pid > 0 ? fmt::format("o Vistrel já em execução (processo {})", pid)
                                      : std::string("o Vistrel já em execução");
    return fmt::format("{} não respondeu em {} s; ele não foi encerrado. Encerre-o e inicie o Vistrel de novo.",
                       which, kHandoverSeconds);
}

// Connects to a running instance and hands this process's arguments over.
Handover hand_over(const std::string& name) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {Handover::NoInstance};
    sockaddr_un address;
    const socklen_t size = to_address(name, address);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
        close(fd);
        return {Handover::NoInstance};
    }
    const auto peer = peer_of(fd);
    if (!peer || peer->uid != getuid()) {
        close(fd);
        return {Handover::Foreign};
    }
    const timeval limit{kHandoverSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const std::string message = encode_handover(own_arguments(), working_directory());
    for (std::size_t sent = 0; sent < message.size();) {
        const ssize_t n = send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    char answer[8];
    const bool answered = recv(fd, answer, sizeof answer, 0) > 0;
    close(fd);
    if (!answered) return {Handover::Unanswered, peer->pid};
    return {Handover::Done};
}

}  // namespace

std::string instance_socket_name(const std::string& identifier) {
    const std::string file = fmt::format("{}-{}.sock", identifier, getuid());
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat info{};
    if (runtime && *runtime && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) {
        std::string path = fmt::format("{}/{}", runtime, file);
        if (path.size() < sizeof(sockaddr_un::sun_path)) return path;
    }
    return std::string(1, '\0') + file;
}

std::string encode_handover(const std::vector<std::string>& args, const std::string& cwd) {
    return Json{{"args", args}, {"cwd", cwd}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::pair<std::vector<std::string>, std::string>> decode_handover(const std::string& text) {
    const Json message = Json::parse(text, nullptr, false);
    if (!message.is_object()) return std::nullopt;
    auto args = message.find("args");
    auto cwd = message.find("cwd");
    if (args == message.end() || !args->is_array() || cwd == message.end() || !cwd->is_string()) return std::nullopt;
    std::vector<std::string> list;
    for (const auto& arg : *args) {
        if (!arg.is_string()) return std::nullopt;
        list.push_back(arg.get<std::string>());
    }
    return std::make_pair(std::move(list), cwd->get<std::string>());
}

SocketSingleInstance::~SocketSingleInstance() {
    for (auto& [fd, client] : clients_) {
        g_source_remove(client.source);
        close(fd);
    }
    if (listener_source_) g_source_remove(listener_source_);
    if (listener_ >= 0) {
        close(listener_);
        if (!is_abstract(socket_name_)) unlink(socket_name_.c_str());
    }
}

Result<bool> SocketSingleInstance::acquire(const std::string& identifier, Callback on_second_instance) {
    callback_ = std::move(on_second_instance);
    const std::string name = instance_socket_name(identifier);
    StartLock lock(name);
    // Twice: an abstract name taken between our connect and our bind means another first start.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto handover = hand_over(name);
        switch (handover.outcome) {
            case Handover::Done:
                return false;
            case Handover::Unanswered:
                return fail(unanswered_text(handover.pid));
            case Handover::Foreign:
                log::error(log::kShell, "o soquete de instância única pertence a outro usuário; seguindo sem ele");
                return true;
            case Handover::NoInstance:
                break;
        }
        if (!is_abstract(name)) unlink(name.c_str());  // left by an instance that is gone
        if (listen_on(name)) return true;
        if (errno != EADDRINUSE) break;
    }
    log::error(log::kShell, fmt::format("instância única indisponível: {}", std::strerror(errno)));
    return true;
}

bool SocketSingleInstance::listen_on(const std::string& name) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    sockaddr_un address;
    const socklen_t size = to_address(name, address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(fd, 8) != 0) {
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
        const int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        if (!same_user(fd)) {
            close(fd);
            continue;
        }
        const unsigned source =
            g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), reinterpret_cast<GUnixFDSourceFunc>(&on_client_data), this);
        clients_.emplace(fd, Client{fd, source, {}});
    }
}

int SocketSingleInstance::on_client_data(int fd, unsigned, void* self) {
    static_cast<SocketSingleInstance*>(self)->read_client(fd);
    return G_SOURCE_CONTINUE;  // a finished client's source is removed by drop_client
}

void SocketSingleInstance::read_client(int fd) {
    auto& client = clients_.at(fd);
    char buffer[4096];
    for (;;) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            client.received.append(buffer, static_cast<std::size_t>(n));
            if (client.received.size() > kMaxHandover) return drop_client(fd);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        break;  // end of the message, or the peer failed
    }
    auto handover = decode_handover(client.received);
    if (handover) send(fd, kAcknowledgement, std::strlen(kAcknowledgement), MSG_NOSIGNAL);
    drop_client(fd);
    if (handover && callback_) callback_(std::move(handover->first), std::move(handover->second));
}

void SocketSingleInstance::drop_client(int fd) {
    auto found = clients_.find(fd);
    if (found == clients_.end()) return;
    g_source_remove(found->second.source);
    close(fd);
    clients_.erase(found);
}

}  // namespace vistrel::shell::gtk
