#pragma once
// Whole-file reads and crash-safe whole-file replacement.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace vistrel {

// The bytes of a regular file; anything else (absent, a folder, unreadable) fails with the system's text.
Result<std::string> read_whole_file(const std::filesystem::path& path);

// Who may read a file that did not exist before it was written.
enum class NewFileAccess {
    owner_only,    // 0600, for the user's own settings
    user_default,  // what the user's umask leaves of 0666, as for any file the user saves
};

// Replaces the file at `path` with `bytes` so that it holds either its old or its new content at
// every moment, a crash included: the bytes go to a hidden temporary file in the same folder, are
// flushed to the disk and renamed over the old file. Failures give the system's text and leave the
// old file as it was, with no temporary file beside it; a temporary file that a killed process
// left is removed by the next replacement of the same file. An existing file keeps its
// permissions; a symbolic link is written through.
// The file is rewritten in place instead where a rename cannot serve: a folder that takes no new
// name (a writable file in a folder the user may not write to), and a file with other hard links,
// which must see the new content too. A failure there may leave the file cut short.
Result<void> replace_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                     NewFileAccess access = NewFileAccess::owner_only);

}  // namespace vistrel
