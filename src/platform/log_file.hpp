#pragma once
// The files the modules ever write: the protection module's opt-in log file,
// the recorder's recording and its Recorder.log. Such a file replaces or
// continues only a file of its own kind: an existing file must be a regular
// file on disk that is empty or begins with the kind's marker (the log's first
// line, the recording's header), and none of the files the module reads. A
// device, pipe, socket or folder is refused without waiting for it. Opened
// shared for reading so that the author can watch it while the host runs, and
// written straight through to the system with every call; nothing is
// buffered in the module. No write passes the process's file-size limit.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_identity.hpp"
#include "platform/file_system.hpp"

namespace platform {
// The file at a path is left as it is; what() says why ("it is ...").
class OutputRefusedError : public FileSystemError {
public:
    using FileSystemError::FileSystemError;
};

// What makes a file one's own, and what it must never be.
struct OutputOwnership {
    std::string_view Marker;       // the first bytes of every file of the kind
    std::string_view Kind;         // the kind in messages: "a log file of the module"
    std::vector<FileRead> Inputs;  // the files that must not be replaced
};

class LogFile {
public:
    // Replace empties the file (or creates it); Append writes after its end.
    enum class Mode { Replace, Append };

    // Opens the file at path (UTF-8, the system's own path rules applied as for
    // reading). Throws OutputRefusedError when the file there is not one of the
    // kind (see above), FileSystemError with the system's reason when it cannot
    // be opened.
    LogFile(const std::string& path, Mode mode, const OutputOwnership& ownership);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Hands bytes to the system; false when it refuses some of them, or when
    // they would take the file past the file-size limit (then nothing is written).
    bool Write(std::string_view bytes) noexcept;
    // The bytes the file holds.
    uint64_t Size() const { return _size; }
    // The bytes that may still be written before the file-size limit.
    uint64_t Room() const { return _limit > _size ? _limit - _size : 0; }
    // True once a write was refused for the limit.
    bool ReachedLimit() const { return _reachedLimit; }
    // True when the file no longer has a name on disk (it or its folder was
    // removed, or on Windows is to be removed): what is written goes nowhere.
    bool Removed() const noexcept;

private:
    // POSIX file descriptor or Windows HANDLE.
    intptr_t _handle;
    uint64_t _size = 0;
    uint64_t _limit = UINT64_MAX;
    bool _reachedLimit = false;
};

// Before a new file of the kind starts at path: moves the one there, when it
// is a file of the kind that holds more than its marker, to path + ".1",
// replacing an older one there of the kind. Returns why the previous file could
// not be kept (".1" is not of the kind, or the system refused the renaming,
// as Windows does while a reader holds the file); nothing when it was kept or
// there was none to keep.
std::optional<std::string> KeepPreviousFile(const std::string& path, const OutputOwnership& ownership);

// Why a file of the kind would not be written at path (the reason LogFile
// refuses it with), found without opening anything for writing; nothing when
// it would be written.
std::optional<std::string> OutputRefusal(const std::string& path, const OutputOwnership& ownership);

// True for the names Windows gives its devices in every folder (NUL, CON, PRN,
// AUX, COM1 to COM9, LPT1 to LPT9), with any extension, in any letter case:
// files of these names are never written, on any system.
bool IsDeviceName(std::string_view path);
}  // namespace platform
