#pragma once
// The configuration of a module folder as the module reads it at Load: its
// element and beacon numbers and its stop-pattern table. Read in-process with
// the module's own library, and checked for what the module would reject or
// silently drop.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/simulator/stop_pattern_curve.hpp"

namespace simulator {

struct ConfiguredNumber {
    std::string Name;
    int32_t Number = 0;
    bool FromFile = false;   // the parameter file sets it
    bool Registered = true;  // false when an earlier name already holds the number
};

struct Finding {
    enum class Level { Warning, Error };
    Level Severity = Level::Warning;
    std::string Text;
    std::string Where;  // "file:line" when the finding comes from a line of a file
    // A mistake that can switch protection off without a sign in a drive (a
    // key the module does not read, a key before the first section): an error
    // when the check knows every key the module reads.
    bool CanDisableProtection = false;

    // "file:line: text", or the text alone.
    std::string Line() const { return Where.empty() ? Text : Where + ": " + Text; }
    bool operator==(const Finding&) const = default;
};

// A key that the module asked the parameter file for: section and key, both
// lower-cased, and the key as the module spelt it. An empty key stands for
// every key of the section.
struct ReadKey {
    std::string Section;
    std::string Key;
    std::string Spelling;
};

// A text file the module reads, and the encoding it is read in.
struct FileRead {
    std::string Name;      // as the configuration names it
    std::string Encoding;  // for example "UTF-8 (no header line names an encoding)"
};

struct ModuleConfiguration {
    std::filesystem::path ModuleFile;      // the module file the folder is read for
    std::vector<std::string> LogLines;     // every line the library logged, with its level
    std::optional<std::string> LoadError;  // what Load would fail with
    // What the module fails with when it reads its stop-pattern table (a missing key too): Load fails with it.
    std::optional<std::string> StopPatternError;
    std::vector<ConfiguredNumber> Panel;
    std::vector<ConfiguredNumber> Sound;
    std::vector<ConfiguredNumber> Beacons;
    std::optional<std::string> StopPatternTablePath;
    std::optional<std::string> LogFilePath;  // as written, when the default section names a log file
    std::vector<PatternPoint> StopPattern;   // track 0, in table order
    std::vector<FileRead> Files;
    std::vector<Finding> Findings;

    // The number configured for a name, or fallback when the name is unknown.
    static int32_t NumberOf(const std::vector<ConfiguredNumber>& numbers, std::string_view name, int32_t fallback);
    // The beacon kinds that answer to a host beacon number, in declaration order.
    std::vector<std::string> KindsOfBeacon(int32_t number) const;
    bool HasErrors() const;
};

// Reads the configuration for the module file moduleFile (the file need not
// exist: the folder and the file name are what count), and checks its files
// line by line. Keys of the parameter file that are not among readKeys are
// reported as not read; without readKeys, the keys the shipped behaviour reads
// count as read.
ModuleConfiguration ReadModuleConfiguration(const std::filesystem::path& moduleFile,
                                            const std::optional<std::vector<ReadKey>>& readKeys = std::nullopt);

// The keys that count as read for a module file driven from outside (a run, a
// replay), whose Load asks for keys that the simulator does not see: those of
// the shipped behaviour for the shipped module's name (none, so the default),
// and every key of the default section for a module of another name, whose own
// behaviours read keys that only its own checker knows.
std::optional<std::vector<ReadKey>> ReadKeysOfModuleFile(const std::filesystem::path& moduleFile);

}  // namespace simulator
