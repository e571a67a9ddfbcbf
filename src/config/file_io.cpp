#include "config/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace vistrel::config {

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

// Writes `bytes` to a new temporary file in `folder` and flushes it to the disk; gives its path.
Result<fs::path> write_temporary(const fs::path& folder, const fs::path& name, std::string_view bytes, mode_t mode) {
    std::string temporary = (folder / ("." + name.string() + ".XXXXXX")).string();
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) return system_error_text(errno);
    const bool written = ::fchmod(file.get(), mode) == 0 && write_all(file.get(), bytes) && ::fsync(file.get()) == 0 &&
                         file.close() == 0;
    if (!written) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return system_error_text(code);
    }
    return fs::path(temporary);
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

Result<void> replace_file_atomically(const fs::path& path, std::string_view bytes) {
    const fs::path destination = write_destination(path);
    const fs::path folder = destination.has_parent_path() ? destination.parent_path() : fs::path(".");

    mode_t mode = S_IRUSR | S_IWUSR;
    if (struct stat existing {}; ::stat(destination.c_str(), &existing) == 0) mode = existing.st_mode & 07777;

    auto temporary = write_temporary(folder, destination.filename(), bytes, mode);
    if (!temporary) return fail(temporary.error());
    if (::rename(temporary->c_str(), destination.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary->c_str());
        return system_error_text(code);
    }
    // Make the rename itself durable. The new content is already in place, so a failure here is not reported.
    if (Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); directory.get() >= 0)
        ::fsync(directory.get());
    return {};
}

}  // namespace vistrel::config
