/*
 * Returns the system's temporary folder, or /tmp when the standard library cannot determine it.
 */
#include "config/user_folders.hpp"

#include <system_error>

namespace fs = std::filesystem;

namespace vistrel::config {

fs::path temp_folder() {
    std::error_code error;
    fs::path folder = fs::temp_directory_path(error);
    return error ? fs::path("/tmp") : folder;
}

}  // namespace vistrel::config
