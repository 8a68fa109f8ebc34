#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include "platform/module_location.hpp"

namespace platform {
namespace {
void Anchor() {}
}  // namespace

std::string ModuleFilePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&Anchor), &info) != 0 && info.dli_fname != nullptr) {
        char resolved[PATH_MAX];
        if (realpath(info.dli_fname, resolved) != nullptr) return resolved;
        return info.dli_fname;
    }
    return {};
}

std::string ExecutableDirectory() {
    char buffer[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return "/";
    std::string path(buffer, static_cast<size_t>(length));
    return path.substr(0, FileNameStart(path));
}

size_t FileNameStart(const std::string& path) {
    auto separator = path.find_last_of('/');
    return separator == std::string::npos ? 0 : separator + 1;
}
}  // namespace platform
