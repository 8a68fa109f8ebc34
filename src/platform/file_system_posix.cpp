#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_system.hpp"

namespace platform {
namespace {
[[noreturn]] void ThrowErrno(int error) { throw FileSystemError(std::strerror(error)); }
}  // namespace

bool IsExistingFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

ReadOnlyFile::ReadOnlyFile(const std::string& path) {
    int descriptor;
    do {
        descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) ThrowErrno(errno);
    _handle = descriptor;
}

ReadOnlyFile::~ReadOnlyFile() { close(static_cast<int>(_handle)); }

size_t ReadOnlyFile::Read(char* buffer, size_t size) {
    size_t total = 0;
    while (total < size) {
        ssize_t count = read(static_cast<int>(_handle), buffer + total, size - total);
        if (count < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        if (count == 0) break;
        total += static_cast<size_t>(count);
    }
    return total;
}

size_t ReadOnlyFile::SizeHint() {
    struct stat status {};
    if (fstat(static_cast<int>(_handle), &status) == 0 && status.st_size > 0) return static_cast<size_t>(status.st_size);
    return 0;
}

const char PathSeparator = '/';

std::string NativePath(std::string_view path) {
    std::string native(path);
    std::replace(native.begin(), native.end(), '\\', '/');
    return native;
}
}  // namespace platform
