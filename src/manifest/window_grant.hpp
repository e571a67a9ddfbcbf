#pragma once
// What pages may call of the shell's own operations through __HOST__: a fixed set, in the
// windows "badge", "config" and "overlay-*", for pages served from the page table only.
// The program's commands are outside it: the dispatcher alone decides about them.
#include <span>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "manifest/glob_pattern.hpp"

namespace vistrel::manifest {

// Labels of the windows the grant covers.
inline constexpr std::string_view kGrantedWindowPatterns[] = {"badge", "config", "overlay-*"};

// The shell's operation names ("window.close", "event.listen", …) that the grant admits.
std::span<const std::string_view> admitted_operations();

class WindowGrant {
public:
    // Compiles the window patterns; fails only on a malformed pattern.
    static Result<WindowGrant> make();

    // True when a page in window `window_label`, served locally when `is_local_page`, may call
    // the shell operation `operation`. Anything else is refused.
    bool admits(std::string_view operation, std::string_view window_label, bool is_local_page) const;

private:
    std::vector<GlobPattern> windows_;
};

}  // namespace vistrel::manifest
