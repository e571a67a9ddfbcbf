#pragma once
// One running instance per user: the first process listens on a local socket named after the
// identifier and the user id, in $XDG_RUNTIME_DIR (private to the user) or, without it, in the
// abstract namespace. A later process connects, hands over its arguments and working directory
// as JSON, waits for the acknowledgement and steps back. Both sides check that the peer runs as
// the same user. A socket file left by a crashed instance refuses connections and is replaced.
#include <map>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "shell/platform.hpp"

namespace vistrel::shell::gtk {

// Where the instances of `identifier` meet; a leading '\0' marks an abstract name.
std::string instance_socket_name(const std::string& identifier);

// The message a second process sends.
std::string encode_handover(const std::vector<std::string>& args, const std::string& cwd);
// Nothing when the text is not such a message.
std::optional<std::pair<std::vector<std::string>, std::string>> decode_handover(const std::string& text);

class SocketSingleInstance : public SingleInstance {
public:
    SocketSingleInstance() = default;
    ~SocketSingleInstance() override;
    SocketSingleInstance(const SocketSingleInstance&) = delete;
    SocketSingleInstance& operator=(const SocketSingleInstance&) = delete;

    // The callback runs on the thread of the default GLib main context (the main thread).
    // A running instance that takes the connection but does not acknowledge the handover
    // within 2 s is an error naming its process.
    Result<bool> acquire(const std::string& identifier, Callback on_second_instance) override;

private:
    struct Client {
        int fd;
        unsigned source;
        std::string received;
    };
    static int on_incoming(int fd, unsigned condition, void* self);
    static int on_client_data(int fd, unsigned condition, void* self);
    void accept_clients();
    void read_client(int fd);
    void drop_client(int fd);
    bool listen_on(const std::string& name);

    Callback callback_;
    std::string socket_name_;
    int listener_ = -1;
    unsigned listener_source_ = 0;
    std::map<int, Client> clients_;
};

}  // namespace vistrel::shell::gtk
