#include <dlfcn.h>
#include <limits.h>
#include <string_view>
#include <unistd.h>

#include "platform/module_location.hpp"

namespace platform {
namespace {
void Anchor() {}

// The module's file as the loader found it, made absolute without resolving
// symbolic links: a module loaded as plugins/SfAts.dll, a link to
// ../real/impl.so, is SfAts.dll in plugins, where its settings lie. Only "."
// segments are dropped; ".." stays, since through a link it means the parent
// of the link's target.
std::string LoadedModulePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&Anchor), &info) == 0 || info.dli_fname == nullptr || *info.dli_fname == '\0')
        return {};
    std::string path = info.dli_fname;
    if (path.front() != '/') {
        char directory[PATH_MAX];
        if (getcwd(directory, sizeof directory) == nullptr) return path;
        std::string base = directory;
        if (base.back() != '/') base += '/';
        path = base + path;
    }
    std::string clean;
    for (size_t start = 0; start < path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string_view segment(path.data() + start, end - start);
        if (!segment.empty() && segment != ".") (clean += '/') += segment;
        start = end + 1;
    }
    return clean.empty() ? "/" : clean;
}

// Taken while the library is being loaded: the loader reads a relative name
// against the working directory of that moment, which the host may change later.
const std::string PathAtLoad = LoadedModulePath();
}  // namespace

std::string ModuleFilePath() { return PathAtLoad.empty() ? LoadedModulePath() : PathAtLoad; }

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
