#pragma once
// Loads a shared library (dlopen / LoadLibraryW) and finds its functions, as a
// host program loads a module.
#include <string>

namespace platform {
class DynamicLibrary {
public:
    // Throws std::runtime_error naming the path and the system's reason.
    explicit DynamicLibrary(const std::string& path);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Address of an exported function; throws std::runtime_error naming the
    // path and the function when the library has no such export.
    void* Function(const char* name) const;

    const std::string& Path() const { return _path; }

private:
    std::string _path;
    void* _handle = nullptr;
};

// Whether the file at path (UTF-8) begins as the libraries this system loads
// do: an ELF file natively, a PE file ("MZ") on Windows. False when it cannot be read.
bool IsLibraryOfThisSystem(const std::string& path);
}  // namespace platform
