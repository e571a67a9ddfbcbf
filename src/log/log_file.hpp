#pragma once
// A log file that is deleted and begun anew instead of growing past its size limit.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>

namespace vistrel::log {

class SizeLimitedFile {
public:
    SizeLimitedFile() = default;
    SizeLimitedFile(const SizeLimitedFile&) = delete;
    SizeLimitedFile& operator=(const SizeLimitedFile&) = delete;
    ~SizeLimitedFile();

    // Opens for appending; a file already at or over the limit is deleted first.
    bool open(const std::filesystem::path& path, std::uintmax_t limit);
    // Writes one whole line; restarts the file first when the line would take it past the limit
    // (a line written to an empty file is written whole, whatever its length).
    void write_line(std::string_view line);
    bool is_open() const { return file_ != nullptr; }
    std::uintmax_t counted_size() const { return size_; }

private:
    bool reopen_empty();

    std::filesystem::path path_;
    std::uintmax_t limit_ = 0;
    std::uintmax_t size_ = 0;
    std::FILE* file_ = nullptr;
};

}  // namespace vistrel::log
