/*
 * Builds once a static table of key names, each with its X keysym name and aliases, and parses
 * hotkey texts against it. The table indexes every lower-cased name and alias to a key's position,
 * so find_key ignores letter case. parse_global_shortcut splits the text on '+', tries each
 * trimmed part first as a modifier and then as a key. shortcut_text writes a combination back with
 * its modifiers in a fixed order.
 */
#include "shell/keys/key_names.hpp"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include <fmt/format.h>

namespace vistrel::shell {
namespace {

struct Entry {
    KeyName key;
    std::vector<std::string> aliases;
};

std::vector<Entry> build_entries() {
    std::vector<Entry> entries;
    // Appends one key with its canonical name, keysym name and optional aliases.
    auto add = [&](std::string name, std::string keysym, std::vector<std::string> aliases = {}) {
        entries.push_back({{std::move(name), std::move(keysym)}, std::move(aliases)});
    };
    add("PrintScreen", "Print");
    for (char c = 'A'; c <= 'Z'; ++c) {
        const std::string upper(1, c);
        // Letters: the name is upper case, the keysym lower case, and "KeyS" is an alias of "S".
        add(upper, std::string(1, static_cast<char>(std::tolower(c))), {"Key" + upper});
    }
    // Digits keep the same keysym name and take a "Digit" alias, as "Digit7".
    for (char c = '0'; c <= '9'; ++c) add(std::string(1, c), std::string(1, c), {std::string("Digit") + c});
    for (int n = 1; n <= 24; ++n) add(fmt::format("F{}", n), fmt::format("F{}", n));
    add("Space", "space");
    add("Enter", "Return");
    add("Escape", "Escape");
    add("Tab", "Tab");
    add("Backspace", "BackSpace");
    add("Delete", "Delete");
    add("Insert", "Insert");
    add("Home", "Home");
    add("End", "End");
    add("PageUp", "Page_Up");
    add("PageDown", "Page_Down");
    // The arrows also answer to their short names, such as "Up".
    add("ArrowUp", "Up", {"Up"});
    add("ArrowDown", "Down", {"Down"});
    add("ArrowLeft", "Left", {"Left"});
    add("ArrowRight", "Right", {"Right"});
    add("Pause", "Pause");
    add("ScrollLock", "Scroll_Lock");
    add("NumLock", "Num_Lock");
    add("CapsLock", "Caps_Lock");
    add("Minus", "minus");
    add("Equal", "equal");
    add("Comma", "comma");
    add("Period", "period");
    add("Slash", "slash");
    add("Backslash", "backslash");
    add("Semicolon", "semicolon");
    add("Quote", "apostrophe");
    add("Backquote", "grave");
    add("BracketLeft", "bracketleft");
    add("BracketRight", "bracketright");
    return entries;
}

std::string lower(std::string_view text) {
    std::string out(text);
    // The cast through unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Returns a view into text itself, with no copy.
std::string_view trim(std::string_view text) {
    auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

struct Table {
    std::vector<KeyName> keys;
    std::unordered_map<std::string, std::size_t> by_lower_name;  // names and aliases

    Table() {
        for (auto& entry : build_entries()) {
            // emplace keeps the first mapping, so a later name or alias that lower-cases the same
            // cannot take over an earlier key. keys.size() before the push_back is this entry's
            // index.
            by_lower_name.emplace(lower(entry.key.name), keys.size());
            for (const auto& alias : entry.aliases) by_lower_name.emplace(lower(alias), keys.size());
            keys.push_back(std::move(entry.key));
        }
    }
};

const Table& table() {
    // A function-local static, built on first use, with initialization the language makes
    // thread-safe.
    static const Table instance;
    return instance;
}

std::optional<unsigned> find_modifier(std::string_view text) {
    static const std::unordered_map<std::string, unsigned> modifiers = {
        {"ctrl", Shortcut::Ctrl},         {"control", Shortcut::Ctrl}, {"cmdorctrl", Shortcut::Ctrl},
        {"commandorcontrol", Shortcut::Ctrl}, {"shift", Shortcut::Shift}, {"alt", Shortcut::Alt},
        {"option", Shortcut::Alt},        {"super", Shortcut::Super},  {"cmd", Shortcut::Super},
        {"command", Shortcut::Super},     {"meta", Shortcut::Super},
    };
    // Case-insensitive. "CmdOrCtrl" and "CommandOrControl" mean Ctrl, "option" means Alt, and
    // "cmd", "command" and "meta" mean Super.
    if (auto found = modifiers.find(lower(text)); found != modifiers.end()) return found->second;
    return std::nullopt;
}

}  // namespace

const std::vector<KeyName>& key_names() { return table().keys; }

const KeyName* find_key(std::string_view text) {
    const auto& t = table();
    auto found = t.by_lower_name.find(lower(text));
    // The pointer is into the static table and stays valid for the program's life.
    return found == t.by_lower_name.end() ? nullptr : &t.keys[found->second];
}

Result<Shortcut> parse_global_shortcut(std::string_view text) {
    // Empty or all-blank text fails before any splitting.
    if (trim(text).empty()) return fail("atalho vazio");
    Shortcut shortcut;
    bool have_key = false;
    std::size_t start = 0;
    // Running while start ≤ size makes a trailing '+' yield one final empty part. For "Ctrl+",
    // start reaches 5 == size, the part is empty, and the parse fails.
    while (start <= text.size()) {
        const std::size_t plus = std::min(text.find('+', start), text.size());
        const std::string_view part = trim(text.substr(start, plus - start));
        start = plus + 1;
        if (part.empty()) return fail(fmt::format("o atalho \"{}\" tem uma parte vazia", text));
        // Modifiers are tried first, and repeats just OR again, so "ctrl+Ctrl+s" parses as Ctrl
        // with key "S".
        if (auto modifier = find_modifier(part)) {
            shortcut.modifiers |= *modifier;
            continue;
        }
        const KeyName* key = find_key(part);
        if (!key) return fail(fmt::format("nome de tecla desconhecido \"{}\" no atalho \"{}\"", part, text));
        // An unknown second key reports its unknown name; a known second key reports too many
        // keys.
        if (have_key) return fail(fmt::format("o atalho \"{}\" tem mais de uma tecla", text));
        shortcut.key = key->name;
        have_key = true;
    }
    if (!have_key) return fail(fmt::format("o atalho \"{}\" não tem tecla", text));
    return shortcut;
}

std::string shortcut_text(const Shortcut& shortcut) {
    std::string text;
    // The order is fixed whatever the input: Ctrl, Alt, Shift, then Super. Shift+ctrl+s comes back
    // as "Ctrl+Shift+S".
    for (auto [flag, name] : {std::pair{Shortcut::Ctrl, "Ctrl"}, std::pair{Shortcut::Alt, "Alt"},
                              std::pair{Shortcut::Shift, "Shift"}, std::pair{Shortcut::Super, "Super"}})
        if (shortcut.modifiers & flag) text += fmt::format("{}+", name);
    return text + shortcut.key;
}

}  // namespace vistrel::shell
