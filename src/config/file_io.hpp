#pragma once
// Whole-file reads and crash-safe whole-file replacement.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace vistrel::config {

// The bytes of a regular file; anything else (absent, a folder, unreadable) fails with the system's text.
Result<std::string> read_whole_file(const std::filesystem::path& path);

// Replaces the file at `path` with `bytes` so that it holds either its old or its new content at
// every moment, a crash included: the bytes go to a temporary file in the same folder, are flushed
// to the disk and renamed over the old file. An existing file keeps its permissions; a symbolic
// link is written through. Failures give the system's text and leave the old file as it was.
Result<void> replace_file_atomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace vistrel::config
