#pragma once
// The one kind of file the modules ever write: the protection module's opt-in
// log file, and the recorder module's recording. Created afresh
// (emptied) when opened, or continued, shared for reading so that the author can watch it
// while the host runs, and written straight through to the system with every
// call: nothing is buffered in the module.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
class LogFile {
public:
    // Replace creates or empties the file; Append creates it or writes after its end.
    enum class Mode { Replace, Append };

    // Opens the file at path (UTF-8, the system's own path rules applied as for
    // reading). Throws FileSystemError with the system's reason.
    explicit LogFile(const std::string& path, Mode mode = Mode::Replace);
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
