#include <windows.h>

#include "platform/path_kind.hpp"
#include "platform/text_encoding.hpp"

namespace platform {
namespace {
constexpr size_t MaximumPathUnits = 32767;

// UTF-16 units of UTF-8 text: one per code point, two beyond U+FFFF (four-byte
// sequences); continuation bytes count nothing.
size_t Utf16Units(std::string_view text) {
    size_t units = 0;
    for (unsigned char byte : text) {
        if ((byte & 0xC0) == 0x80) continue;
        units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}
}  // namespace

bool IsPathTooLong(std::string_view path) { return Utf16Units(path) > MaximumPathUnits; }

PathKind KindOfPath(const std::string& path) {
    if (IsPathTooLong(path)) return PathKind::TooLong;
    std::wstring wide = Utf8ToWide(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        return error == ERROR_FILENAME_EXCED_RANGE ? PathKind::TooLong : PathKind::Missing;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return PathKind::Folder;
    // A device name (NUL, COM1) has attributes too: only a handle tells.
    HANDLE handle = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return PathKind::File;  // there, but not to be opened: the reader tells why
    DWORD type = GetFileType(handle);
    CloseHandle(handle);
    return type == FILE_TYPE_DISK ? PathKind::File : PathKind::NotOnDisk;
}
}  // namespace platform
