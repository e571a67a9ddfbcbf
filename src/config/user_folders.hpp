#pragma once
// The system's temporary folder, where the settings go when the user's folders are unknown.
#include <filesystem>

namespace vistrel::config {

// $TMPDIR, else /tmp.
std::filesystem::path temp_folder();

}  // namespace vistrel::config
