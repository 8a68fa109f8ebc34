#pragma once
// Scopes for running the module's library in-process: its module location and
// its log, restored when the scope ends.
#include <filesystem>
#include <optional>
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
// Sends the module's log file (when its configuration asks for one) to
// destination instead, or nowhere with the empty path, while alive: the
// module, in-process or loaded from its file, then leaves the log of the
// author's own drive as it is. With a level ("Information"), the module writes
// its log there from that level also when its configuration asks for none.
// Into a file, the log carries the protection's trace lines too (its decision
// records, which the timeline reads).
class LogFileRedirection {
public:
    explicit LogFileRedirection(const std::filesystem::path& destination,
                                const std::optional<std::string>& level = std::nullopt);
    ~LogFileRedirection();
    LogFileRedirection(const LogFileRedirection&) = delete;
    LogFileRedirection& operator=(const LogFileRedirection&) = delete;

private:
    std::optional<std::string> _before, _levelBefore, _traceBefore;
};
}  // namespace simulator
