#pragma once
// Where the instances of the program meet and what a later start tells the running one: a local
// socket named after the identifier and the user id, in a folder only the user can reach:
// $XDG_RUNTIME_DIR when it is the user's own and writable, else a folder of the program's in
// $TMPDIR or /tmp, made private and checked. The message is the start's arguments and working
// directory as JSON, answered with an acknowledgement. Plain sockets, no desktop libraries: a
// start that only hands over never loads them.
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace vistrel::shell::gtk {

// Where the instances of `identifier` meet; a failure says why no private folder could be had.
Result<std::string> instance_socket_name(const std::string& identifier);

// The address of the socket `name`; gives the address's length.
socklen_t to_socket_address(const std::string& name, sockaddr_un& address);

// The longest message the running instance reads; a longer one is not a start's.
inline constexpr std::size_t kLongestHandover = std::size_t{1} << 20;

// The message a later start sends.
std::string encode_handover(const std::vector<std::string>& args, const std::string& cwd);
// Nothing when the text is not such a message.
std::optional<std::pair<std::vector<std::string>, std::string>> decode_handover(const std::string& text);

// The acknowledgement the running instance sends once it has the message.
inline constexpr const char* kHandoverAcknowledgement = "ok\n";

// Whether the process at the other end of the connected socket `fd` runs as this user.
bool peer_is_same_user(int fd);

struct Handover {
    enum Outcome {
        Done,        // the running instance has this start's arguments
        NoInstance,  // nobody listens (also a socket file left by a crashed instance)
        Foreign,     // another user's process listens there
        Unanswered,  // it took the connection but did not acknowledge within the limit
        TooLarge,    // this start's message is longer than the running instance reads; not sent
    } outcome;
    pid_t pid = 0;  // the running instance's, when it can be learned
    std::size_t size = 0;  // the message's, for TooLarge
};

// Connects to the running instance, if any, and hands it this process's arguments
// (/proc/self/cmdline) and working directory; waits at most 2 s for its acknowledgement.
Handover hand_over_to_running_instance(const std::string& socket_name);

// Why a start that met a running instance cannot go on (Unanswered, TooLarge): names the
// instance's process. Nothing for the other outcomes.
std::optional<std::string> refusal_text(const Handover& handover);

}  // namespace vistrel::shell::gtk
