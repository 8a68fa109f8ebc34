#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_system.hpp"
#include "platform/log_file.hpp"

namespace platform {
LogFile::LogFile(const std::string& path, Mode mode) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (mode == Mode::Append ? O_APPEND : O_TRUNC);
    int descriptor = open(ResolvePath(path).c_str(), flags, 0644);
    if (descriptor < 0) throw FileSystemError(std::strerror(errno));
    _handle = descriptor;
}

LogFile::~LogFile() { close(static_cast<int>(_handle)); }

bool LogFile::Write(std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        ssize_t written = write(static_cast<int>(_handle), bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}
}  // namespace platform
