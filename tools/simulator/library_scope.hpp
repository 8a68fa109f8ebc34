#pragma once
// Scopes for running the module's library in-process: its module location and
// its log, restored when the scope ends.
#include <filesystem>
#include <string>
#include <vector>

namespace simulator {
// Collects every line the library logs, as "Level: text", while alive; clears
// the receivers afterwards.
class LogCollector {
public:
    explicit LogCollector(std::vector<std::string>& lines);
    ~LogCollector();
    LogCollector(const LogCollector&) = delete;
    LogCollector& operator=(const LogCollector&) = delete;
};

// Keeps the module location pointed at moduleFile while alive.
class ModulePathScope {
public:
    explicit ModulePathScope(const std::filesystem::path& moduleFile);
    ~ModulePathScope();
    ModulePathScope(const ModulePathScope&) = delete;
    ModulePathScope& operator=(const ModulePathScope&) = delete;
};
}  // namespace simulator
