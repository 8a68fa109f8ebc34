#pragma once
// The one file the module ever writes: its opt-in log file. Created afresh
// (emptied) when opened, shared for reading so that the author can watch it
// while the host runs, and written straight through to the system with every
// call: nothing is buffered in the module.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class LogFile {
public:
    // Creates or empties the file at path (UTF-8, the system's own path rules
    // applied as for reading). Throws FileSystemError with the system's reason.
    explicit LogFile(const std::string& path);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Hands bytes to the system; false when it refuses some of them.
    bool Write(std::string_view bytes) noexcept;

private:
    // POSIX file descriptor or Windows HANDLE.
    intptr_t _handle;
};
}  // namespace platform
