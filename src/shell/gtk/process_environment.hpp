#pragma once
// Settings that GTK at start-up and WebKit's web and network processes read from the environment
// only. They are set in this process (the web processes inherit its environment); a value already
// in the environment wins. The programs the user opens through this one (a link in the browser)
// must not inherit them: `added()` names those to leave out of theirs.
#include <string>
#include <vector>

namespace vistrel::shell::gtk {

class ProcessEnvironment {
public:
    // Sets `name` to `value` unless the environment has it already.
    void set(const std::string& name, const std::string& value);
    // Counts `name` among the added ones: the launcher set it before this program began.
    void adopt(const std::string& name) { added_.push_back(name); }
    // The names `set` added, in order.
    const std::vector<std::string>& added() const { return added_; }

private:
    std::vector<std::string> added_;
};

}  // namespace vistrel::shell::gtk
