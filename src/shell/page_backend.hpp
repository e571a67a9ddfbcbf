#pragma once
// What a window system's web engine gives the page bridge: a page's URI, running script in a
// page, and the requests pages make on the command scheme (answered through a PageReply). The
// engine reports its pages' lifecycle to the bridge (PageBridge::page_opened, page_gone,
// page_closed). Main thread only.
#include <functional>
#include <optional>
#include <string>

#include "shell/types.hpp"

namespace vistrel::shell {

// One request on the command scheme, as the engine received it.
struct PageRequest {
    std::string method;
    std::optional<std::string> path;  // percent-decoded; none when it does not decode
    std::string content_type;         // empty when the request has none
    std::string origin;               // the Origin header the engine set
    Bytes body;
};

// Finishes one request. Called at most once, on the main thread; never called for a request
// whose page is gone.
using PageReply = std::function<void(PageResponse response)>;

class PageBackend {
public:
    virtual ~PageBackend() = default;
    // The URI of the document that the window `label` shows now; empty when none.
    virtual std::string page_uri(const std::string& label) const = 0;
    // Runs `script` in the main world of that window's page, without waiting for it.
    virtual void evaluate_script(const std::string& label, const std::string& script) = 0;
};

}  // namespace vistrel::shell
