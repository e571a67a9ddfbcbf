#pragma once
// One running instance per user: the first process listens on the instances' local socket
// (instance_handover.hpp). A later process hands its arguments over there and steps back. Both
// sides check that the peer runs as the same user. A socket file left by a crashed instance
// refuses connections and is replaced.
#include <map>
#include <string>

#include "shell/gtk/instance_handover.hpp"
#include "shell/platform.hpp"

namespace vistrel::shell::gtk {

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
