/*
 * Writes a file through a Win32 handle that the constructor opens and the destructor closes;
 * failed opens and writes throw the system's reason.
 */
#include <windows.h>

#include <algorithm>

#include "platform/file_writer.hpp"
#include "platform/text_encoding.hpp"

namespace platform {
namespace {
[[noreturn]] void ThrowLastError() {
    DWORD error = GetLastError();
    std::string reason = SystemErrorText(error);
    if (reason.empty()) reason = "System error " + std::to_string(error) + ".";
    throw FileSystemError(reason);
}

HANDLE AsHandle(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
}  // namespace

WriteOnlyFile::WriteOnlyFile(const std::string& path, Mode mode) {
    // FILE_APPEND_DATA without the general write right makes every write land at the end, so no
    // seek is needed.
    DWORD access = mode == Mode::Append ? FILE_APPEND_DATA : GENERIC_WRITE;
    DWORD disposition = mode == Mode::Append ? OPEN_ALWAYS : CREATE_ALWAYS;
    HANDLE handle = CreateFileW(Utf8ToWide(path).c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) ThrowLastError();
    _handle = reinterpret_cast<intptr_t>(handle);
}

WriteOnlyFile::~WriteOnlyFile() { CloseHandle(AsHandle(_handle)); }

void WriteOnlyFile::Write(const char* data, size_t size) {
    while (size > 0) {
        // WriteFile takes a 32-bit count, so larger data goes in pieces of at most 1 GiB, each
        // advancing by what was really written.
        DWORD wanted = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
        DWORD count = 0;
        if (!WriteFile(AsHandle(_handle), data, wanted, &count, nullptr)) ThrowLastError();
        data += count;
        size -= count;
    }
}
}  // namespace platform
