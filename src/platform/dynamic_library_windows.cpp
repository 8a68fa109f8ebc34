/*
 * Wraps LoadLibraryW, GetProcAddress and FreeLibrary, converting UTF-8 paths to UTF-16 and turning
 * failures into exceptions with the system's reason.
 */
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/dynamic_library.hpp"
#include "platform/text_encoding.hpp"

namespace platform {
namespace {
std::string LastError() {
    // Read before SystemErrorText, whose own system calls could replace the code. With code 126
    // and no text for it the result is "error 126".
    DWORD code = GetLastError();
    std::string reason = SystemErrorText(code);
    return reason.empty() ? "error " + std::to_string(code) : reason + " (error " + std::to_string(code) + ")";
}

HMODULE Module(void* handle) { return static_cast<HMODULE>(handle); }
}  // namespace

DynamicLibrary::DynamicLibrary(const std::string& path) : _path(path) {
    _handle = LoadLibraryW(Utf8ToWide(path).c_str());
    if (_handle == nullptr) throw std::runtime_error("Cannot load the module " + path + ": " + LastError());
}

// The handle is not null here, since the destructor does not run after a constructor that throws.
DynamicLibrary::~DynamicLibrary() { FreeLibrary(Module(_handle)); }

void* DynamicLibrary::Function(const char* name) const {
    FARPROC address = GetProcAddress(Module(_handle), name);
    if (address == nullptr)
        throw std::runtime_error("The module " + _path + " does not export " + name + ": " + LastError());
    return reinterpret_cast<void*>(address);
}

bool IsLibraryOfThisSystem(const std::string& path) {
    char head[2] = {};
    std::ifstream file(std::filesystem::path(Utf8ToWide(path)), std::ios::binary);
    return file.read(head, sizeof head) && head[0] == 'M' && head[1] == 'Z';
}
}  // namespace platform
