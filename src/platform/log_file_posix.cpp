/*
 * Opens the log on a POSIX system, checks that it may be used, and then writes to it. The
 * constructor and InspectOwnFile take the same path: CheckPath looks at the name, OpenFile opens
 * it, and CheckOpened tests what was really opened before its content is changed. The descriptor
 * then lives in _handle until the destructor closes it, while _size follows each write so that
 * Room() can be asked before the next one.
 */
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/log_file.hpp"
#include "platform/log_file_rules.hpp"

namespace platform {
namespace {
constexpr const char* NotOnDisk = "it is not a file on disk (a device, a pipe, a socket or a folder)";

// Opens without blocking: a FIFO, a terminal or a device in the file's place must not stop the host.
int OpenFile(const std::string& resolved, int flags) {
    int descriptor;
    // A signal may interrupt open before it finishes; only that failure is tried again, and errno
    // still holds the reason for the caller.
    do {
        descriptor = open(resolved.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
    } while (descriptor < 0 && errno == EINTR);
    return descriptor;
}

// The checks of an opened file; the file's size. Closes it and throws when it is refused.
uint64_t CheckOpened(int descriptor, const OutputOwnership& ownership) {
    struct stat status {};
    // This asks the descriptor, not the path, since the file there may have been replaced after
    // CheckPath looked.
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        throw OutputRefusedError(NotOnDisk);
    }
    std::string head(ownership.Marker.size(), '\0');
    // pread leaves the file offset at 0. A file shorter than the marker gives a shorter head, and
    // an empty or unreadable one gives an empty head.
    ssize_t got = status.st_size > 0 ? pread(descriptor, head.data(), head.size(), 0) : 0;
    head.resize(got > 0 ? static_cast<size_t>(got) : 0);
    try {
        CheckOwnership({static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)}, head,
                       static_cast<uint64_t>(status.st_size), ownership);
    } catch (...) {
        close(descriptor);
        throw;
    }
    return static_cast<uint64_t>(status.st_size);
}

// Refuses device names and, before anything opens them, devices, pipes, sockets and folders.
void CheckPath(const std::string& path, const std::string& resolved) {
    if (IsDeviceName(path)) throw OutputRefusedError("it names a device, not a file on disk");
    struct stat status {};
    // A failed stat passes: the file may not exist yet, and open reports other troubles.
    if (stat(resolved.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) throw OutputRefusedError(NotOnDisk);
}
}  // namespace

LogFile::LogFile(const std::string& path, Mode mode, const OutputOwnership& ownership) {
    std::string resolved = ResolvePath(path);
    CheckPath(path, resolved);
    // Reading is needed too, for the marker. There is no O_TRUNC, so a refused file keeps its
    // content.
    int descriptor = OpenFile(resolved, O_RDWR | O_CREAT);
    if (descriptor < 0) throw FileSystemError(std::strerror(errno));
    _size = CheckOpened(descriptor, ownership);
    if (mode == Mode::Replace && _size > 0) {
        if (ftruncate(descriptor, 0) != 0) {
            // Saved first, because close may overwrite errno.
            int error = errno;
            close(descriptor);
            throw FileSystemError(std::strerror(error));
        }
        _size = 0;
    }
    if (mode == Mode::Append) lseek(descriptor, 0, SEEK_END);
    // A constructor that throws runs no destructor, so each failure above closes the descriptor
    // itself.
    _handle = descriptor;
    // A write past the soft limit would raise SIGXFSZ, which ends the host unless it handles the signal.
    struct rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) _limit = limit.rlim_cur;
}

LogFile::~LogFile() { close(static_cast<int>(_handle)); }

bool LogFile::Write(std::string_view bytes) noexcept {
    // Bytes that do not fit as a whole are refused before any of them is written.
    if (bytes.size() > Room()) {
        _reachedLimit = true;
        return false;
    }
    while (!bytes.empty()) {
        ssize_t written = write(static_cast<int>(_handle), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        // write may take only a part: of 100 bytes with 60 taken, the loop goes on with 40 and
        // _size grows by 60.
        bytes.remove_prefix(static_cast<size_t>(written));
        _size += static_cast<uint64_t>(written);
    }
    return true;
}

bool LogFile::Removed() const noexcept {
    struct stat status {};
    // An open file outlives its name: zero links means it was deleted, while a renamed file still
    // has one.
    return fstat(static_cast<int>(_handle), &status) == 0 && status.st_nlink == 0;
}

std::optional<uint64_t> InspectOwnFile(const std::string& path, const OutputOwnership& ownership) {
    std::string resolved = ResolvePath(path);
    CheckPath(path, resolved);
    int descriptor = OpenFile(resolved, O_RDONLY);
    if (descriptor < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw FileSystemError(std::strerror(errno));
    }
    uint64_t size = CheckOpened(descriptor, ownership);
    // Reached only on success; CheckOpened has closed the descriptor when it throws.
    close(descriptor);
    return size;
}

std::optional<std::string> RenameFile(const std::string& from, const std::string& to) {
    if (std::rename(ResolvePath(from).c_str(), ResolvePath(to).c_str()) == 0) return std::nullopt;
    return std::string(std::strerror(errno));
}
}  // namespace platform
