#include "common/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

namespace fs = std::filesystem;

namespace vistrel {

namespace {

Error system_error_text(int code) { return fail(std::error_code(code, std::system_category()).message()); }

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return fd_; }
    // Closes now, so that a failure of the close itself can be reported.
    int close() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_;
};

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The file a write to `path` lands in: the link's target for a symbolic link, so the link survives.
fs::path write_destination(const fs::path& path) {
    std::error_code error;
    if (!fs::is_symlink(path, error)) return path;
    fs::path target = fs::canonical(path, error);
    return error ? path : target;
}

// The hidden name of a temporary file for `name`; mkostemp fills in the six X.
std::string temporary_pattern(const fs::path& name) { return "." + name.string() + ".XXXXXX"; }

bool is_temporary_for(const std::string& entry, const fs::path& name) {
    const std::string pattern = temporary_pattern(name);
    const std::size_t stem = pattern.size() - 6;
    return entry.size() == pattern.size() && entry.compare(0, stem, pattern, 0, stem) == 0 &&
           std::all_of(entry.begin() + static_cast<std::ptrdiff_t>(stem), entry.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
           });
}

// A save killed between making its temporary file and renaming it leaves that file behind; the
// next save of the same file removes it. Only regular files of this user that bear the pattern.
void remove_stale_temporaries(const fs::path& folder, const fs::path& name) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (!is_temporary_for(it->path().filename().string(), name)) continue;
        struct stat info {};
        if (::lstat(it->path().c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
            ::unlink(it->path().c_str());
    }
}

// Writes all of `bytes` to an open file and flushes them to the disk; false with errno set.
bool write_and_flush(Descriptor& file, std::string_view bytes) {
    return write_all(file.get(), bytes) && ::fsync(file.get()) == 0 && file.close() == 0;
}

// Writes `bytes` to a new temporary file in `folder` and flushes it to the disk; gives its path,
// or the errno of the failure.
std::variant<fs::path, int> write_temporary(const fs::path& folder, const fs::path& name, std::string_view bytes,
                                            mode_t mode) {
    std::string temporary = (folder / temporary_pattern(name)).string();
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) return errno;
    if (::fchmod(file.get(), mode) != 0 || !write_and_flush(file, bytes)) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return code;
    }
    return fs::path(temporary);
}

// Truncates and rewrites the file itself: its other names (hard links) see the new content, but
// a failure partway leaves it cut short.
Result<void> write_in_place(const fs::path& destination, std::string_view bytes, mode_t mode) {
    Descriptor file(::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (file.get() < 0 || !write_and_flush(file, bytes)) return system_error_text(errno);
    return {};
}

// The folder refuses to take a new name or to change one, though the file itself may be writable.
bool folder_refuses_entries(int code) { return code == EACCES || code == EPERM; }

// The process's umask, read without changing it (umask(2) can only set it, racing other threads).
mode_t current_umask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) != 0) continue;
        const char* digits = line.c_str() + 6;
        char* end = nullptr;
        const unsigned long mask = std::strtoul(digits, &end, 8);
        if (end != digits) return static_cast<mode_t>(mask & 0777);
    }
    return 022;
}

mode_t new_file_mode(NewFileAccess access) {
    if (access == NewFileAccess::owner_only) return S_IRUSR | S_IWUSR;
    return 0666 & ~current_umask();
}

}  // namespace

Result<std::string> read_whole_file(const fs::path& path) {
    // Non-blocking open so a named pipe at the path cannot hang the reader; regular files ignore it.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) return system_error_text(errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return system_error_text(errno);
    if (S_ISDIR(info.st_mode)) return system_error_text(EISDIR);
    if (!S_ISREG(info.st_mode)) return system_error_text(EINVAL);
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            return system_error_text(errno);
        }
        if (count == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

Result<void> replace_file_atomically(const fs::path& path, std::string_view bytes, NewFileAccess access) {
    // One save at a time, so a stale temporary file found here cannot be another save's.
    static std::mutex saving;
    std::lock_guard lock(saving);

    const fs::path destination = write_destination(path);
    const fs::path folder = destination.has_parent_path() ? destination.parent_path() : fs::path(".");
    remove_stale_temporaries(folder, destination.filename());

    mode_t mode = new_file_mode(access);
    struct stat existing {};
    const bool exists = ::stat(destination.c_str(), &existing) == 0;
    if (exists) mode = existing.st_mode & 07777;
    // A rename would give this name a new file and leave the other names with the old content.
    if (exists && existing.st_nlink > 1) return write_in_place(destination, bytes, mode);

    auto temporary = write_temporary(folder, destination.filename(), bytes, mode);
    if (const int* code = std::get_if<int>(&temporary))
        return folder_refuses_entries(*code) ? write_in_place(destination, bytes, mode) : system_error_text(*code);
    const fs::path& written = std::get<fs::path>(temporary);
    if (::rename(written.c_str(), destination.c_str()) != 0) {
        const int code = errno;
        ::unlink(written.c_str());
        return folder_refuses_entries(code) ? write_in_place(destination, bytes, mode) : system_error_text(code);
    }
    // Make the rename itself durable. The new content is already in place, so a failure here is not reported.
    if (Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); directory.get() >= 0)
        ::fsync(directory.get());
    return {};
}

}  // namespace vistrel
