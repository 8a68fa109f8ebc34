/*
 * Writes a file through a bare descriptor, which the constructor opens, Write uses and the
 * destructor closes without reporting a failure.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_writer.hpp"

namespace platform {
namespace {
[[noreturn]] void ThrowErrno(int error) { throw FileSystemError(std::strerror(error)); }
}  // namespace

WriteOnlyFile::WriteOnlyFile(const std::string& path, Mode mode) {
    // With O_APPEND the system moves to the current end before each write, even if another process
    // has lengthened the file.
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (mode == Mode::Append ? O_APPEND : O_TRUNC);
    int descriptor;
    do {
        descriptor = open(path.c_str(), flags, 0644);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) ThrowErrno(errno);
    _handle = descriptor;
}

WriteOnlyFile::~WriteOnlyFile() { close(static_cast<int>(_handle)); }

void WriteOnlyFile::Write(const char* data, size_t size) {
    while (size > 0) {
        ssize_t count = write(static_cast<int>(_handle), data, size);
        if (count < 0) {
            if (errno == EINTR) continue;
            ThrowErrno(errno);
        }
        // write may take only part of the bytes; the loop goes on with the rest.
        data += count;
        size -= static_cast<size_t>(count);
    }
}
}  // namespace platform
