/*
 * Writes, removes and checks an XDG autostart desktop entry in the user's config folder, so that
 * the executable given to XdgAutostart starts at login. autostart_entry_text builds the entry's
 * Exec line in two layers: the path is first quoted as an Exec argument, then the result is
 * escaped as a desktop-entry string value. Enabling writes the entry in one replacement, disabling
 * removes it, and the query reports whether a regular file sits at the entry's path. All three
 * find that path through entry_path, so all three fail alike when no user config folder is known.
 */
#include "shell/gtk/desktop/xdg_autostart.hpp"

#include <string_view>

#include <fmt/format.h>

#include "common/file_io.hpp"
#include "common/user_dirs.hpp"

namespace vistrel::shell {
namespace {

namespace fs = std::filesystem;

// An Exec argument: quoted when it holds a reserved character, with ", `, $ and backslash
// escaped inside the quotes; % doubled since it starts a field code.
std::string exec_argument(std::string_view arg) {
    // Any of these characters makes the whole argument quoted; for example "/opt/my app/vistrel"
    // has a space and becomes "\"/opt/my app/vistrel\"".
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    const bool quote = arg.find_first_of(reserved) != std::string_view::npos;
    std::string out = quote ? "\"" : "";
    for (char c : arg) {
        // Doubled whether quoted or not, so "50%" becomes "50%%".
        if (c == '%') {
            out += "%%";
            continue;
        }
        // An unquoted argument never holds any of these four, since all of them are in the
        // reserved set.
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
        out += c;
    }
    if (quote) out += '"';
    return out;
}

// The escapes of a desktop-entry string value, applied on top of the Exec quoting.
std::string string_value(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            // Backslashes added by the Exec quoting are doubled here, so a path a$b is written as
            // "a\\$b" inside the quotes.
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
    return out;
}

Result<fs::path> entry_path() {
    const fs::path config = user_config_dir();
    if (config.empty()) return fail("sem pasta de configuração do usuário (nem XDG_CONFIG_HOME nem HOME definidos)");
    return config / "autostart" / "vistrel.desktop";
}

}  // namespace

fs::path running_executable() {
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
}

std::string autostart_entry_text(const fs::path& executable) {
    return fmt::format(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Vistrel\n"
        "Exec={}\n"
        "X-GNOME-Autostart-enabled=true\n",
        string_value(exec_argument(executable.string())));
}

XdgAutostart::XdgAutostart(fs::path executable) : executable_(std::move(executable)) {}

Result<void> XdgAutostart::enable_autostart() {
    // A relative path is refused as well, since the entry would not name one fixed program file.
    if (executable_.empty() || !executable_.is_absolute())
        return fail("o caminho do próprio programa é desconhecido; não é possível iniciá-lo com a sessão");
    auto path = entry_path();
    if (!path) return fail(path.error());
    std::error_code error;
    // A folder that already exists is not an error.
    fs::create_directories(path->parent_path(), error);
    if (error) return fail(fmt::format("não foi possível criar {}: {}", path->parent_path().string(), error.message()));
    if (auto written = replace_file_atomically(*path, autostart_entry_text(executable_), NewFileAccess::user_default);
        !written)
        return fail(fmt::format("não foi possível gravar {}: {}", path->string(), written.error()));
    return {};
}

Result<void> XdgAutostart::disable_autostart() {
    auto path = entry_path();
    if (!path) return fail(path.error());
    std::error_code error;
    // A missing entry sets no error, so disabling twice succeeds both times.
    fs::remove(*path, error);  // an absent entry is already the wanted state
    if (error) return fail(fmt::format("não foi possível remover {}: {}", path->string(), error.message()));
    return {};
}

Result<bool> XdgAutostart::is_autostart_enabled() {
    auto path = entry_path();
    if (!path) return fail(path.error());
    std::error_code error;
    const bool present = fs::is_regular_file(*path, error);
    // A missing entry or a missing autostart folder reads as disabled, not as a failure.
    if (error && error != std::errc::no_such_file_or_directory)
        return fail(fmt::format("não foi possível ler {}: {}", path->string(), error.message()));
    return present;
}

}  // namespace vistrel::shell
