#include "shell/gtk/instance_handover.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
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

constexpr int kHandoverSeconds = 2;

std::optional<ucred> peer_of(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return std::nullopt;
    return peer;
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

void send_all(int fd, const std::string& message) {
    for (std::size_t sent = 0; sent < message.size();) {
        const ssize_t n = send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

bool is_abstract_name(const std::string& name) { return !name.empty() && name.front() == '\0'; }

socklen_t to_socket_address(const std::string& name, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), std::min(name.size(), sizeof address.sun_path - 1));
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + (is_abstract_name(name) ? 0 : 1));
}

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
    if (!peer || peer->uid != getuid()) {
        close(fd);
        return {Handover::Foreign};
    }
    const timeval limit{kHandoverSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    send_all(fd, encode_handover(own_arguments(), working_directory()));
    shutdown(fd, SHUT_WR);
    char answer[8];
    const bool answered = recv(fd, answer, sizeof answer, 0) > 0;
    close(fd);
    if (!answered) return {Handover::Unanswered, peer->pid};
    return {Handover::Done};
}

std::string unanswered_text(pid_t pid) {
    const std::string which = pid > 0 ? fmt::format("o Vistrel já em execução (processo {})", pid)
                                      : std::string("o Vistrel já em execução");
    return fmt::format("{} não respondeu em {} s; ele não foi encerrado. Encerre-o e inicie o Vistrel de novo.",
                       which, kHandoverSeconds);
}

}  // namespace vistrel::shell::gtk
