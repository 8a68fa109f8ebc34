#pragma once
// The log a tool asks of the module it drives from outside (a run): the module
// writes it into a file of the run folder (LogFileRedirection), and the lines
// that tell what the module decided are taken from it as the run goes, so that
// the timeline explains with the module's own words, not with guesses about it.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace simulator {
class ModuleLog {
public:
    explicit ModuleLog(std::filesystem::path file) : _file(std::move(file)) {}

    const std::filesystem::path& File() const { return _file; }

    // The decision lines written since the last call, without their level:
    // the protection's "SfAts: EmergencyBrake: ...", "SfAts: ResetRefused: ...",
    // "SfAts: UnknownBeacon: ...", and every Error line (why Load failed, a
    // fault in a frame). Lines not yet complete wait for the next call.
    std::vector<std::string> NewDecisions();

private:
    std::filesystem::path _file;
    std::uintmax_t _read = 0;
};

// The decision in one log line ("Information: SfAts: ResetRefused: ..."), or
// empty when the line tells none.
std::string DecisionOfLogLine(std::string_view line);
}  // namespace simulator
