#pragma once
// Locations of the running code, as UTF-8 paths.
#include <string>

namespace platform {
// Full path of the loaded module (shared library or executable) that holds this code.
std::string ModuleFilePath();
// Directory of the process's executable, ending with a path separator.
std::string ExecutableDirectory();
// Index just past the last path separator of path (0 when there is none).
size_t FileNameStart(const std::string& path);
}  // namespace platform
