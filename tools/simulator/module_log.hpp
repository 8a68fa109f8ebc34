#pragma once
// The log a tool asks of the module it drives from outside (a run): the module
// writes it into a file of the run folder (LogFileRedirection), and the lines
// that tell what the module decided are taken from it as the run goes, so that
// the timeline explains with the module's own words and records, not with
// guesses about it.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "protection/protection_decision.hpp"

namespace simulator {
class ModuleLog {
public:
    explicit ModuleLog(std::filesystem::path file) : _file(std::move(file)) {}

    const std::filesystem::path& File() const { return _file; }

    // One line of the log that tells a decision: its text, or the record of a trace line.
    struct Entry {
        std::string Line;
        std::optional<ProtectionDecision> Decision;
    };
    // The decisions written since the last call, in their order: the
    // protection's trace lines as records (ProtectionDecision::FromTraceText),
    // and as text without their level the protection's "SfAts: EmergencyBrake:
    // ...", "SfAts: ResetRefused: ...", "SfAts: UnknownBeacon: ...", and every
    // Error line (why Load failed, a fault in a frame). Lines not yet complete
    // wait for the next call.
    std::vector<Entry> NewEntries();

private:
    std::filesystem::path _file;
    std::uintmax_t _read = 0;
};

// The decision in one log line ("Information: SfAts: ResetRefused: ..."), or
// an entry without either when the line tells none.
ModuleLog::Entry DecisionOfLogLine(std::string_view line);
}  // namespace simulator
