/*
 * Splits the module's path, real or overridden, into name and directory afresh on each read. The
 * three module readers go through Announce, which logs once until SetModulePath clears its flag;
 * HostBaseDirectory bypasses it.
 */
#include "base/ats_module.hpp"

#include "platform/module_location.hpp"
#include "base/ats_debug.hpp"

namespace {
std::optional<std::string>& PathOverride() {
    static std::optional<std::string> path;
    return path;
}
bool& Announced() {
    static bool announced = false;
    return announced;
}

std::string CurrentPath() { return PathOverride() ? *PathOverride() : platform::ModuleFilePath(); }

std::string NamePart(const std::string& path) { return path.substr(platform::FileNameStart(path)); }

std::string DirectoryPart(const std::string& path) {
    size_t start = platform::FileNameStart(path);
    // A bare file name has no directory; returning here also keeps start - 1 from wrapping around.
    if (start == 0) return {};
    // Keep the separator of a root ("/" or "C:\"), drop any other trailing one.
    bool isRoot = start == 1 || (start == 3 && path[1] == ':');
    // "/opt/a.so" has its name at 5 and gives "/opt"; "C:\a.dll" has it at 3 and gives "C:\".
    return path.substr(0, isRoot ? start : start - 1);
}

const std::string& Announce(const std::string& path) {
    if (!Announced()) {
        // Set before logging, so that a receiver which itself reads the module's path does not
        // announce again.
        Announced() = true;
        AtsDebug::LogInfo("Assembly: ", NamePart(path));
        AtsDebug::LogInfo("Path: ", DirectoryPart(path));
    }
    return path;
}
}  // namespace

std::string AtsModule::ModulePathWithFileName() { return Announce(CurrentPath()); }

std::string AtsModule::ModuleName() { return NamePart(Announce(CurrentPath())); }

std::string AtsModule::ModuleDirectoryPath() { return DirectoryPart(Announce(CurrentPath())); }

std::string AtsModule::HostBaseDirectory() { return platform::ExecutableDirectory(); }

void AtsModule::SetModulePath(std::optional<std::string> modulePathWithFileName) {
    PathOverride() = std::move(modulePathWithFileName);
    Announced() = false;
}
