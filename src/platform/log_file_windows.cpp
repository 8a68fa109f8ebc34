/*
 * Opens the log on Windows, checks that it may be used, and then writes to it. The constructor
 * first runs InspectOwnFile, which checks the name and the file through a read-only handle, then
 * opens the file for writing and checks that second handle as well, since the file may have
 * changed in between. The handle is kept as an integer in _handle until the destructor closes it.
 * _size follows each write, so Write can compare with Room() before it starts.
 */
#include <windows.h>

#include "platform/log_file.hpp"
#include "platform/log_file_rules.hpp"
#include "platform/text_encoding.hpp"

namespace platform {
namespace {
constexpr const char* NotOnDisk = "it is not a file on disk (a device, a pipe or a folder)";

// Reads the error code before anything else can replace it. A code without a system text, say 5,
// gives "System error 5.".
std::string LastErrorText() {
    DWORD error = GetLastError();
    std::string reason = SystemErrorText(error);
    return reason.empty() ? "System error " + std::to_string(error) + "." : reason;
}

// Refuses device names ("NUL", "COM1", "\\.\..."), and folders before anything opens them.
void CheckPath(const std::string& path, const std::wstring& wide) {
    if (IsDeviceName(path) || wide.starts_with(L"\\\\.\\"))
        throw OutputRefusedError("it names a device, not a file on disk");
    // A path without attributes passes, as the file may not exist yet.
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw OutputRefusedError(NotOnDisk);
}

// The checks of an opened file; the file's size. Closes it and throws when it is refused.
uint64_t CheckOpened(HANDLE handle, const OutputOwnership& ownership) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(handle);
        throw OutputRefusedError(NotOnDisk);
    }
    // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301.
    uint64_t size = (static_cast<uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    std::string head(ownership.Marker.size(), '\0');
    DWORD got = 0;
    // A failed read counts as no bytes, so head is then empty. A successful one moves the file
    // pointer, which the constructor sets again afterwards.
    if (size == 0 || !ReadFile(handle, head.data(), static_cast<DWORD>(head.size()), &got, nullptr)) got = 0;
    head.resize(got);
    try {
        // The volume's serial number and the file's index on it together identify the file,
        // whatever path led to it.
        CheckOwnership({information.dwVolumeSerialNumber,
                        (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow},
                       head, size, ownership);
    } catch (...) {
        CloseHandle(handle);
        throw;
    }
    return size;
}
}  // namespace

LogFile::LogFile(const std::string& path, Mode mode, const OutputOwnership& ownership) {
    // First for reading alone: a module the process has loaded cannot be opened for writing, and is refused for what it is.
    InspectOwnFile(path, ownership);
    std::wstring wide = Utf8ToWide(path);
    // OPEN_ALWAYS creates a missing file but keeps an existing one's content until the checks have
    // passed. The sharing flags let others read, write, rename or delete the file while it is
    // open.
    HANDLE handle =
        CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw FileSystemError(LastErrorText());
    _size = CheckOpened(handle, ownership);
    LARGE_INTEGER start{};
    // SetEndOfFile cuts the file at the current pointer, so Replace must go to the start first.
    // Otherwise writing goes on at the end.
    bool placed = mode == Mode::Replace ? SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) && SetEndOfFile(handle)
                                        : SetFilePointerEx(handle, start, nullptr, FILE_END);
    if (!placed) {
        // The text is taken before CloseHandle, which may change the last error.
        std::string reason = LastErrorText();
        CloseHandle(handle);
        throw FileSystemError(reason);
    }
    if (mode == Mode::Replace) _size = 0;
    // Stored last: when the constructor throws, no destructor runs, and the handle has been closed
    // by then.
    _handle = reinterpret_cast<intptr_t>(handle);
}

LogFile::~LogFile() { CloseHandle(reinterpret_cast<HANDLE>(_handle)); }

bool LogFile::Write(std::string_view bytes) noexcept {
    // All or nothing: bytes that do not fit as a whole are refused before the first is written.
    if (bytes.size() > Room()) {
        _reachedLimit = true;
        return false;
    }
    while (!bytes.empty()) {
        // WriteFile takes a 32-bit count, so long data goes in pieces of at most 256 MiB; 600 MiB
        // go as 256, 256 and 88.
        DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(_handle), bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
        // Counted piece by piece, so _size stays right when a later piece fails.
        _size += written;
    }
    return true;
}

bool LogFile::Removed() const noexcept {
    FILE_STANDARD_INFO information{};
    return GetFileInformationByHandleEx(reinterpret_cast<HANDLE>(_handle), FileStandardInfo, &information,
                                        sizeof information) &&
           (information.DeletePending || information.NumberOfLinks == 0);
}

std::optional<uint64_t> InspectOwnFile(const std::string& path, const OutputOwnership& ownership) {
    std::wstring wide = Utf8ToWide(path);
    CheckPath(path, wide);
    HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        // A missing folder on the way counts as no file, just like a missing file.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
        // Puts the code back for LastErrorText, which reads it from the system again.
        SetLastError(error);
        throw FileSystemError(LastErrorText());
    }
    uint64_t size = CheckOpened(handle, ownership);
    CloseHandle(handle);
    return size;
}

std::optional<std::string> RenameFile(const std::string& from, const std::string& to) {
    // Without this flag the move would fail when a file already exists at the target.
    if (MoveFileExW(Utf8ToWide(from).c_str(), Utf8ToWide(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return std::nullopt;
    return LastErrorText();
}
}  // namespace platform
