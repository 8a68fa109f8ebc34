/*
 * Wraps dlopen, dlsym and dlclose, turning failures into exceptions that carry the dlerror text.
 * RTLD_NOW makes unresolved functions fail at loading instead of at their first call.
 */
#include <dlfcn.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

#include "platform/dynamic_library.hpp"

namespace platform {
namespace {
std::string LastError() {
    const char* reason = dlerror();
    return reason == nullptr ? "unknown reason" : reason;
}
}  // namespace

DynamicLibrary::DynamicLibrary(const std::string& path) : _path(path) {
    _handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (_handle == nullptr) throw std::runtime_error("Cannot load the module " + path + ": " + LastError());
}

// The handle is not null here: a constructor that throws leaves no object to destroy.
DynamicLibrary::~DynamicLibrary() { dlclose(_handle); }

void* DynamicLibrary::Function(const char* name) const {
    // Clears an older error, so that LastError below can only report this lookup. A symbol whose
    // address is null also counts as not exported.
    dlerror();
    void* address = dlsym(_handle, name);
    if (address == nullptr)
        throw std::runtime_error("The module " + _path + " does not export " + name + ": " + LastError());
    return address;
}

bool IsLibraryOfThisSystem(const std::string& path) {
    char head[4] = {};
    std::ifstream file(path, std::ios::binary);
    return file.read(head, sizeof head) && std::memcmp(head,
                                                       "\x7f"
                                                       "ELF",
                                                       sizeof head) == 0;
}
}  // namespace platform
