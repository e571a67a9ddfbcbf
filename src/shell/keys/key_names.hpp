#pragma once
// The key names of the global hotkey facility and the parser of hotkey texts
// ("Ctrl+Shift+S", "PrintScreen"). Portable: the X keysym of each key is kept as
// its X name so that a backend can look it up without this table knowing X.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "shell/platform.hpp"

namespace vistrel::shell {

struct KeyName {
    std::string name;      // canonical, e.g. "PrintScreen", "S", "F9", "ArrowUp"
    std::string x_keysym;  // X keysym name, e.g. "Print", "s", "F9", "Up"
};

// Every key of the facility, each once under its canonical name.
const std::vector<KeyName>& key_names();

// The key whose canonical name or alias is `text` (letter case ignored), if any.
const KeyName* find_key(std::string_view text);

// Modifiers and exactly one key joined by "+"; names in any letter case, blanks
// around each part ignored. "CmdOrCtrl" means Ctrl here.
Result<Shortcut> parse_global_shortcut(std::string_view text);

// The canonical text of a combination: modifiers in the order Ctrl, Alt, Shift, Super, then the key.
std::string shortcut_text(const Shortcut& shortcut);

}  // namespace vistrel::shell
