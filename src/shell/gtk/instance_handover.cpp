/*
 * Lets a second start of the program pass its command line to the instance of the same user that
 * is already running, over a Unix stream socket. instance_socket_name picks the socket's path,
 * either in a private runtime folder or in a per-user folder under TMPDIR or /tmp that it creates
 * and checks, and to_socket_address turns that path into an address. hand_over_to_running_instance
 * connects, checks that the peer runs as the same user, sends the JSON from encode_handover,
 * closes its writing side and waits for any reply. decode_handover and peer_is_same_user serve the
 * receiving side, and refusal_text turns the failed outcomes into a message for the user.
 */
#include "shell/gtk/instance_handover.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace vistrel::shell::gtk {
namespace {

using Json = nlohmann::ordered_json;

// Used for both the send and receive timeouts, and quoted in the Unanswered message.
constexpr int kHandoverSeconds = 2;

// SO_PEERCRED gives the peer's pid, uid and gid as they were at connect time.
std::optional<ucred> peer_of(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return std::nullopt;
    return peer;
}

// cmdline holds arguments that each end in a NUL: "a\0b\0" gives {"a", "b"}, and the loop stops
// when start reaches the size. A last piece with no NUL is taken up to the end, and an empty or
// unreadable file gives an empty list.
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

void send_all(int fd, const std::string& message) {
    for (std::size_t sent = 0; sent < message.size();) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE; an error or a timeout
        // stops sending silently, and the receiver then gets JSON cut short.
        const ssize_t n = send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

// A folder of this user's, writable, that no other user can enter or read.
bool is_private_folder(const std::string& path, int (*status)(const char*, struct stat*)) {
    // The caller chooses stat, which follows a link, or lstat, which makes a link fail the S_ISDIR
    // test.
    struct stat info{};
    return status(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
           (info.st_mode & 077) == 0 && access(path.c_str(), W_OK | X_OK) == 0;
}

Result<std::string> socket_in(const std::string& folder, const std::string& file) {
    std::string path = fmt::format("{}/{}", folder, file);
    // The path must fit in sun_path together with its terminating NUL.
    if (path.size() >= sizeof(sockaddr_un::sun_path))
        return fail(fmt::format("o caminho do soquete {} é longo demais", path));
    return path;
}

}  // namespace

socklen_t to_socket_address(const std::string& name, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), std::min(name.size(), sizeof address.sun_path - 1));
    // The length counts the name and its NUL after the family field: "/run/user/1000/x.sock" (21
    // bytes) gives 2 + 22 = 24 on Linux.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + 1);
}

Result<std::string> instance_socket_name(const std::string& identifier) {
    // The uid keeps users apart: identifier "vistrel" and uid 1000 give "vistrel-1000.sock".
    const std::string file = fmt::format("{}-{}.sock", identifier, getuid());
    // A runtime folder inherited from another user (after su), or one made unwritable, does not serve.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && is_private_folder(runtime, stat)) return socket_in(runtime, file);

    const char* temporary = std::getenv("TMPDIR");
    // TMPDIR is only taken when it is an absolute path.
    const std::string base = temporary && *temporary == '/' ? temporary : "/tmp";
    const std::string folder = fmt::format("{}/{}-{}", base, identifier, getuid());
    // Anyone may have made that name first: it counts only if it is a folder of this user's that
    // no one else can reach, not a link to one.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(fmt::format("não foi possível criar a pasta {}: {}", folder, std::strerror(errno)));
    // An existing name is accepted by mkdir's EEXIST only to be checked here with lstat, so a link
    // or another user's folder fails.
    if (!is_private_folder(folder, lstat))
        return fail(fmt::format("a pasta {} não é uma pasta privada deste usuário (dono, permissões 0700)", folder));
    return socket_in(folder, file);
}

std::string encode_handover(const std::vector<std::string>& args, const std::string& cwd) {
    // Compact output; invalid UTF-8 in an argument is replaced by U+FFFD instead of throwing.
    return Json{{"args", args}, {"cwd", cwd}}.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::pair<std::vector<std::string>, std::string>> decode_handover(const std::string& text) {
    // Parsing does not throw: invalid text yields a discarded value, which is not an object, so it
    // is rejected.
    const Json message = Json::parse(text, nullptr, false);
    if (!message.is_object()) return std::nullopt;
    auto args = message.find("args");
    auto cwd = message.find("cwd");
    if (args == message.end() || !args->is_array() || cwd == message.end() || !cwd->is_string()) return std::nullopt;
    std::vector<std::string> list;
    for (const auto& arg : *args) {
        // A single non-string element rejects the whole message.
        if (!arg.is_string()) return std::nullopt;
        list.push_back(arg.get<std::string>());
    }
    return std::make_pair(std::move(list), cwd->get<std::string>());
}

bool peer_is_same_user(int fd) {
    const auto peer = peer_of(fd);
    return peer && peer->uid == getuid();
}

Handover hand_over_to_running_instance(const std::string& socket_name) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {Handover::NoInstance};
    sockaddr_un address;
    const socklen_t size = to_socket_address(socket_name, address);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
        close(fd);
        return {Handover::NoInstance};
    }
    const auto peer = peer_of(fd);
    // A listener run by another user gets nothing sent to it.
    if (!peer || peer->uid != getuid()) {
        close(fd);
        return {Handover::Foreign};
    }
    const timeval limit{kHandoverSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const std::string message = encode_handover(own_arguments(), working_directory());
    // The size is checked before anything is sent, so an oversized message never reaches the
    // instance.
    if (message.size() > kLongestHandover) {
        close(fd);
        return {Handover::TooLarge, peer->pid, message.size()};
    }
    send_all(fd, message);
    // Closing the writing side marks the end of the message for the receiver, then recv waits up
    // to the timeout for the answer.
    shutdown(fd, SHUT_WR);
    char answer[8];
    // Any byte counts as an answer and its content is ignored; a close with no bytes, or a
    // timeout, counts as no answer.
    const bool answered = recv(fd, answer, sizeof answer, 0) > 0;
    close(fd);
    if (!answered) return {Handover::Unanswered, peer->pid};
    return {Handover::Done};
}

std::optional<std::string> refusal_text(const Handover& handover) {
    // The process number is only named when it is positive.
    const std::string which = handover.pid > 0 ? fmt::format("o Vistrel já em execução (processo {})", handover.pid)
                                               : std::string("o Vistrel já em execução");
    switch (handover.outcome) {
        case Handover::Unanswered:
            return fmt::format("{} não respondeu em {} s; ele não foi encerrado. Encerre-o e inicie o Vistrel de novo.",
                               which, kHandoverSeconds);
        case Handover::TooLarge:
            return fmt::format("os argumentos desta execução somam {} bytes, mais do que {} aceita ({} bytes); nada "
                               "foi entregue a ele. Inicie o Vistrel com menos argumentos.",
                               handover.size, which, kLongestHandover);
        // These outcomes need no message for the user.
        case Handover::Done:
        case Handover::NoInstance:
        case Handover::Foreign:
            break;
    }
    return std::nullopt;
}

}  // namespace vistrel::shell::gtk
