/*
 * Keeps a log file under a byte limit by deleting it and opening it anew. `open` checks the size
 * already on disk. `write_line` counts the bytes written so far instead of asking the file system
 * again. `reopen_empty` is shared by both. Once reopening fails, `file_` stays null and every
 * later write does nothing.
 */
#include "log/log_file.hpp"

#include <system_error>

namespace vistrel::log {
namespace {

// Closed on exec: a process this one becomes or starts does not inherit the file.
std::FILE* open_for_appending(const std::filesystem::path& path) { return std::fopen(path.c_str(), "abe"); }

}  // namespace

SizeLimitedFile::~SizeLimitedFile() {
    if (file_) std::fclose(file_);
}

bool SizeLimitedFile::open(const std::filesystem::path& path, std::uintmax_t limit) {
    path_ = path;
    limit_ = limit;
    std::error_code ec;
    auto existing = std::filesystem::file_size(path, ec);
    // A failed size query, such as for a file that does not exist yet, counts as size 0.
    if (!ec && existing >= limit) return reopen_empty();
    file_ = open_for_appending(path);
    if (!file_) return false;
    size_ = ec ? 0 : existing;
    return true;
}

bool SizeLimitedFile::reopen_empty() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    std::error_code ec;
    // The removal's error is ignored, so a file that is already gone still lets the reopen go
    // ahead.
    std::filesystem::remove(path_, ec);
    file_ = open_for_appending(path_);
    size_ = 0;
    return file_ != nullptr;
}

void SizeLimitedFile::write_line(std::string_view line) {
    if (!file_) return;
    const std::uintmax_t length = line.size() + 1;
    // With a limit of 40000, a counted size of 39990 and a 20-byte line, the length is 21, and
    // 40011 exceeds the limit. The file restarts and the line is written, leaving a count of 21. A
    // count of 0 lets even an oversize line through.
    if (size_ != 0 && size_ + length > limit_ && !reopen_empty()) return;
    std::fwrite(line.data(), 1, line.size(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
    size_ += length;
}

}  // namespace vistrel::log
