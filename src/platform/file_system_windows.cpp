/*
 * Opens and reads disk files through the Win32 API, widening UTF-8 paths at each call. ResolvePath
 * and NativePath hand the path back unchanged. A ReadOnlyFile owns its handle from a completed
 * constructor to its destructor, and failed opens and reads become a FileSystemError with the
 * system's text.
 */
#include <windows.h>

#include <algorithm>

#include "platform/file_identity.hpp"
#include "platform/file_system.hpp"
#include "platform/text_encoding.hpp"

namespace platform {
namespace {
[[noreturn]] void ThrowLastError() {
    // Read before anything else, since a later system call may overwrite the error.
    DWORD error = GetLastError();
    std::string reason = SystemErrorText(error);
    if (reason.empty()) reason = "System error " + std::to_string(error) + ".";
    throw FileSystemError(reason);
}

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
}  // namespace

std::string FoldCase(std::string_view name) {
    std::wstring wide = Utf8ToWide(name);
    if (wide.empty()) return {};
    std::wstring upper(wide.size(), L'\0');
    // The invariant locale keeps the result independent of the user's language. If the mapping
    // fails, length is 0 and the name comes back unfolded.
    int length = LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, wide.data(), static_cast<int>(wide.size()),
                              upper.data(), static_cast<int>(upper.size()));
    return WideToUtf8(length > 0 ? std::wstring_view(upper.data(), static_cast<size_t>(length))
                                 : std::wstring_view(wide));
}

bool IsExistingFile(const std::string& path) {
    DWORD attributes = GetFileAttributesW(Utf8ToWide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

ReadOnlyFile::ReadOnlyFile(const std::string& path) {
    // Others may go on writing the file while it is read, but without FILE_SHARE_DELETE they
    // cannot delete or rename it.
    HANDLE handle = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
    _handle = reinterpret_cast<intptr_t>(handle);
    // A serial port (COM1, AUX) would block the first read until data arrives.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        // Closed here because the destructor does not run after a throwing constructor.
        CloseHandle(handle);
        throw FileSystemError("Not a file on disk (a device, a pipe or a folder).");
    }
    BY_HANDLE_FILE_INFORMATION information{};
    // A file whose identity cannot be queried is still readable; it is just not noted. The two
    // index halves join into one number: high 1 and low 2 give 0x100000002.
    if (GetFileInformationByHandle(handle, &information))
        NoteFileRead({information.dwVolumeSerialNumber,
                      (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow},
                     path);
}

ReadOnlyFile::~ReadOnlyFile() { CloseHandle(AsHandle(_handle)); }

size_t ReadOnlyFile::Read(char* buffer, size_t size) {
    size_t total = 0;
    while (total < size) {
        // ReadFile takes a 32-bit count, so a larger request goes in pieces of at most 1 GiB; 2.5
        // GiB needs at least three calls.
        DWORD wanted = static_cast<DWORD>(std::min<size_t>(size - total, 1u << 30));
        DWORD count = 0;
        if (!ReadFile(AsHandle(_handle), buffer + total, wanted, &count, nullptr)) ThrowLastError();
        if (count == 0) break;
        total += count;
    }
    return total;
}

uint64_t ReadOnlyFile::Size() {
    LARGE_INTEGER size{};
    if (GetFileSizeEx(AsHandle(_handle), &size) && size.QuadPart > 0) return static_cast<uint64_t>(size.QuadPart);
    return 0;
}

const char PathSeparator = '\\';

std::string NativePath(std::string_view path) { return std::string(path); }

// The system applies the path rules itself.
std::string ResolvePath(std::string_view path) { return std::string(path); }
}  // namespace platform
