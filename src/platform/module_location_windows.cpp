/*
 * Finds the file of the module that holds this code, or of the executable, and cuts paths at their
 * last separator. Both lookups go through ModuleFileName.
 */
#include <windows.h>

#include "platform/module_location.hpp"
#include "platform/text_encoding.hpp"

namespace platform {
namespace {
void Anchor() {}

std::string ModuleFileName(HMODULE module) {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        // A result as long as the buffer was cut off, so the buffer doubles, 260 to 520 and so on,
        // until the name fits.
        if (length < buffer.size()) {
            buffer.resize(length);
            return WideToUtf8(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}
}  // namespace

std::string ModuleFilePath() {
    HMODULE module = nullptr;
    // Anchor's address identifies the module; its reference count stays unchanged, so nothing has
    // to be released.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&Anchor), &module))
        return {};
    return ModuleFileName(module);
}

std::string ExecutableDirectory() {
    // A null module means the process's executable.
    std::string path = ModuleFileName(nullptr);
    return path.substr(0, FileNameStart(path));
}

size_t FileNameStart(const std::string& path) {
    // Windows accepts both separators: "C:\a/b.dll" gives 5.
    auto separator = path.find_last_of("\\/");
    return separator == std::string::npos ? 0 : separator + 1;
}
}  // namespace platform
