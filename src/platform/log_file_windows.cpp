#include <windows.h>

#include "platform/file_system.hpp"
#include "platform/log_file.hpp"
#include "platform/text_encoding.hpp"

namespace platform {
LogFile::LogFile(const std::string& path, Mode mode) {
    HANDLE handle = CreateFileW(Utf8ToWide(path).c_str(), mode == Mode::Append ? FILE_APPEND_DATA : GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                mode == Mode::Append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw FileSystemError(SystemErrorText(GetLastError()));
    _handle = reinterpret_cast<intptr_t>(handle);
}

LogFile::~LogFile() { CloseHandle(reinterpret_cast<HANDLE>(_handle)); }

bool LogFile::Write(std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(_handle), bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}
}  // namespace platform
