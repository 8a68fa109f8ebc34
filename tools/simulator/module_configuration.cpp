/*
 * Reads a module's configuration with the module's own parser, number tables and pattern class,
 * and gathers what it finds as a list of findings, with file and line where known.
 * ReadModuleConfiguration leads: it scans the parameter file line by line, then reads the numbers,
 * the stop-pattern table and the log settings while the module location points at the module, and
 * last compares the numbers with each other. The line scan comes first because the later steps
 * look up in its result where a key was written. Most problems become findings and the reading
 * goes on; an exception that escapes a step ends the reading and becomes LoadError.
 */
#include "tools/simulator/module_configuration.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <string_view>

#include "parameter_files/ats_number_syntax.hpp"
#include "parameter_files/ats_parser.hpp"
#include "runtime/ats_plugin_parameters.hpp"
#include "parameter_files/ats_storage.hpp"
#include "protection/beacon_translator.hpp"
#include "protection/element_types.hpp"
#include "protection/pattern.hpp"
#include "platform/ats_error.hpp"
#include "platform/file_system.hpp"
#include "platform/path_kind.hpp"
#include "platform/locale.hpp"
#include "platform/log_file.hpp"
#include "runtime/ats_log_file.hpp"
#include "base/ats_module.hpp"
#include "tools/simulator/configuration_lines.hpp"
#include "tools/simulator/library_scope.hpp"
#include "tools/simulator/near_names.hpp"
#include "tools/simulator/run_folder.hpp"
#include "tools/simulator/text_encoding_hints.hpp"
#include "tools/simulator/text_format.hpp"

namespace simulator {
namespace {
// For findings that belong to no line; the place stays empty.
void AddFinding(ModuleConfiguration& configuration, Finding::Level level, std::string text) {
    configuration.Findings.push_back(Finding{level, std::move(text), {}});
}

// A finding about a key of the default section: at the key's line, with the
// section, key and value as written, where the file holds the key.
void AddKeyFinding(ModuleConfiguration& configuration, const ParameterFileLines& lines, Finding::Level level,
                   std::string_view key, std::string text) {
    // The scan stores the keys lower-cased, so the lookup must fold the key the same way. A key
    // that is absent from the file, such as one that keeps its built-in number, gives a finding
    // without a place.
    auto written = lines.DefaultKeys.find(platform::ToLowerUser(key));
    if (written == lines.DefaultKeys.end()) {
        AddFinding(configuration, level, std::move(text));
        return;
    }
    const WrittenKey& at = written->second;
    configuration.Findings.push_back(
        Finding{level, "[" + at.Section + "] " + at.Key + " = " + at.Value + ": " + text, at.Where});
}

// The numbers of one table as the module gives them: the parameter file's
// value, else the built-in one; a number already taken stays unregistered.
std::vector<ConfiguredNumber> ReadNumbers(const AtsPluginParameters& parameters, const AtsConstantsTable& table,
                                          bool claimsNumbers, ModuleConfiguration& configuration,
                                          const ParameterFileLines& lines) {
    std::vector<ConfiguredNumber> numbers;
    for (const auto& name : table.Constants) {
        // Starts as the built-in value, not from the file and registered. The steps below change
        // this only where the file gives a usable number or another element holds the same one.
        ConfiguredNumber number{std::string(name.Name), name.Value, false, true};
        // A key with an empty value counts as not set and keeps the built-in number without a
        // finding.
        if (auto value = parameters.FindParameter(name.Name); value && !value->empty()) {
            try {
                number.Number = parameters.ParseIndex(name.Name, *value);
                number.FromFile = true;
            } catch (const std::exception& error) {
                // The module's message names the key lower-cased; the finding shows it as written.
                std::string message = error.what();
                // The part up to the four characters ]': names the key, which the finding already
                // shows as written, so the text after them is kept. A message of another shape is
                // shown whole.
                size_t reason = message.find("]': ");
                AddKeyFinding(configuration, lines, Finding::Level::Error, name.Name,
                              reason == std::string::npos ? message : message.substr(reason + 4));
            }
        }
        // Panel and sound elements claim their number, and the first in table order wins. With
        // three elements set to 5, the first is registered and the other two are not, since the
        // comparison looks at registered ones alone. Beacon kinds come with claimsNumbers false,
        // because several kinds may share a number.
        if (claimsNumbers)
            for (const auto& earlier : numbers)
                if (earlier.Registered && earlier.Number == number.Number) number.Registered = false;
        numbers.push_back(number);
    }
    return numbers;
}

// kind: "panel" or "sound".
void CheckElements(ModuleConfiguration& configuration, const std::vector<ConfiguredNumber>& numbers, const char* kind,
                   const ParameterFileLines& lines) {
    for (const auto& number : numbers) {
        // The array counts from 0, so a number equal to AtsArrayLength is already outside. An
        // element that is both outside and a duplicate gets both findings.
        if (number.Number < 0 || number.Number >= AtsArrayLength)
            AddKeyFinding(configuration, lines, Finding::Level::Error, number.Name,
                          "the " + std::string(kind) + " element " + number.Name + " is set to " +
                              std::to_string(number.Number) +
                              ", outside the host's array (0 to 255): the module "
                              "fails at Load");
        if (!number.Registered) {
            std::string holder;
            // ReadNumbers leaves exactly one registered element for each claimed number, so this
            // search finds the one holder to name.
            for (const auto& other : numbers)
                if (other.Registered && other.Number == number.Number) holder = other.Name;
            AddKeyFinding(configuration, lines, Finding::Level::Error, number.Name,
                          "the " + std::string(kind) + " elements " + number.Name + " and " + holder +
                              " share element " + std::to_string(number.Number) +
                              ": the module fails at Load, since each element needs a "
                              "number of its own");
        }
    }
}

void CheckBeacons(ModuleConfiguration& configuration) {
    // The map gives the findings in ascending order of number, while the names under one number
    // keep the order of the beacon table, which the message calls the order of running.
    std::map<int32_t, std::vector<std::string>> byNumber;
    for (const auto& beacon : configuration.Beacons) byNumber[beacon.Number].push_back(beacon.Name);
    for (const auto& [number, names] : byNumber) {
        // A number used by a single kind is the normal case and gives no finding.
        if (names.size() < 2) continue;
        std::string list;
        for (const auto& name : names) list += (list.empty() ? "" : " and ") + name;
        AddFinding(configuration, Finding::Level::Warning,
                   "beacon kinds " + list + " share the host number " + std::to_string(number) + ": a beacon of type " +
                       std::to_string(number) + " runs all of them, in this order");
    }
}
constexpr std::string_view StopPatternKey = "StStopPatternTablePath";

// "; did you mean `stop_pattern.csv`?" for a missing file when a near name lies in its folder.
std::string DidYouMean(const std::filesystem::path& folder, const std::string& name) {
    std::optional<std::string> near = NearFileName(folder, name);
    return near ? "; did you mean `" + *near + "`?" : std::string();
}

bool ExistingFile(const std::string& path) {
    try {
        return platform::IsExistingFile(path);
    } catch (const std::exception&) {
        return false;  // several names match: the module's own error tells
    }
}

// Why the module reads path as a missing file although something stands there; empty when nothing does.
std::string PathReason(const std::string& path) {
    try {
        return std::string(platform::PathKindText(platform::KindOfPath(path)));
    } catch (const std::exception&) {
        return {};
    }
}

// The keys the shipped behaviour and the runtime read, as declared.
std::vector<std::string> KnownNames() {
    // The names keep their declared spelling here; ShippedReadKeys folds them for comparison. The
    // three tables supply their own keys, so a constant added to one of them is known here without
    // a change.
    std::vector<std::string> names{std::string(StopPatternKey), "LogFilePath", "LogLevel"};
    for (const auto* table : {&PanelTypes::Table, &SoundTypes::Table, &BeaconTypes::Table})
        for (const auto& constant : table->Constants) names.emplace_back(constant.Name);
    return names;
}

// The keys the shipped behaviour and the runtime read, all in the default section.
std::vector<ReadKey> ShippedReadKeys(const std::filesystem::path& moduleFile) {
    std::vector<ReadKey> keys;
    // The section is the module's file name with its extension, folded like the keys: the module
    // SfAts.dll reads the section sfats.dll.
    std::string section = platform::ToLowerUser(PathText(moduleFile.filename()));
    for (const auto& name : KnownNames()) keys.push_back({section, platform::ToLowerUser(name), name});
    return keys;
}

}  // namespace

std::optional<std::vector<ReadKey>> ReadKeysOfModuleFile(const std::filesystem::path& moduleFile) {
    std::string name = PathText(moduleFile.filename());
    // Nothing means that the file has the shipped module's name, compared without regard to case,
    // and ReadModuleConfiguration then uses ShippedReadKeys. For another name such as MyAts.dll,
    // one entry carries the section myats.dll with an empty key, since the name alone does not
    // tell which keys the module reads.
    if (platform::FoldCase(name) == platform::FoldCase(ModuleCopyName)) return std::nullopt;
    return std::vector<ReadKey>{{platform::ToLowerUser(name), {}, {}}};
}

namespace {
// The parameter file line by line: encoding, lines that set nothing, keys and
// sections that nobody reads. Gives findings about a key its line and the key
// as written.
ParameterFileLines CheckParameterFile(ModuleConfiguration& configuration, const std::vector<ReadKey>& readKeys) {
    const std::string fileName(AtsPluginParameters::PluginParametersFileName);
    std::string path = PathText(configuration.ModuleFile.parent_path() / fileName);
    std::string defaultSection = PathText(configuration.ModuleFile.filename());
    // A missing file is a warning here and the reading goes on with an empty result, so later
    // findings about its keys carry no line.
    if (!ExistingFile(path)) {
        std::string reason = PathReason(path);
        AddFinding(configuration, Finding::Level::Warning,
                   (reason.empty() ? std::string("there is no PluginParameters.txt")
                                   : "PluginParameters.txt " + reason + ", so the module reads it as missing") +
                       ": every number keeps its built-in value, and the module fails at Load for want of "
                       "StStopPatternTablePath" +
                       DidYouMean(configuration.ModuleFile.parent_path(), fileName));
        return {};
    }
    // The encoding is checked on the file itself before its text is parsed. It also tells at which
    // line the body starts, so that the scan below can count its lines as an editor shows them.
    TextFileLayout layout = CheckTextEncoding(path, fileName, configuration.Findings);
    if (!layout.Encoding.empty()) configuration.Files.push_back({fileName, layout.Encoding});
    if (layout.Unreadable) return {};
    std::string text;
    try {
        // ReadText gets the bare file name and not the path built above, so the module location
        // must already point at this module; ReadModuleConfiguration sets it before the call.
        text = AtsStorage::ReadText(fileName);
    } catch (const std::exception&) {
        return {};  // the reader's own error is the Load error
    }
    ParameterFileLines lines = ScanParameterFile(text, layout.FirstBodyLine, fileName, defaultSection, readKeys,
                                                 KnownNames(), configuration.Findings);
    if (!lines.HasDefaultSection)
        AddFinding(configuration, Finding::Level::Warning,
                   "PluginParameters.txt has no section [" + PathText(configuration.ModuleFile.filename()) +
                       "]: every number keeps its built-in value");
    return lines;
}

// The shortest text that reads back as value.
std::string Shortest(double value) {
    // The shortest form of a double takes at most 24 characters, so the buffer always suffices and
    // the error code needs no test. to_chars writes no terminator, hence the string is built from
    // the two ends.
    char text[32];
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// The allowed speed the module finds for a beacon with this distance (as a double).
double SpeedAt(Pattern pattern, double distance) {
    // The pattern comes by value, so Create works on a copy and the caller's pattern stays as it
    // was for the next question.
    pattern.Create(0.0, distance, 0.0);
    return pattern.IndicatedVelocity();
}

// What the table means to a beacon, beyond what the module refuses. A beacon's
// distance reaches the module in single precision: a row's distance that single
// precision rounds up is missed by a beacon written with the same number, which
// gets the next row's speed. A row that drops an earlier row's point leaves the
// table more permissive there.
void CheckBeaconDistances(ModuleConfiguration& configuration, const Pattern& pattern, const TableFileLines& rows) {
    const Pattern::Track& points = pattern.Table().front();
    // Distances count from the first point that allows at least the target speed 0.
    auto first = std::find_if(points.begin(), points.end(), [](const auto& point) { return point.second >= 0.0; });
    // With a first usable point at 10 m, the row at 60 m is what a beacon reaches with the
    // distance 50. Without such a point the distances count from 0.
    const double offset = first == points.end() ? 0.0 : first->first;
    // Stops before the last row, which has no next row for a beacon to fall into.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        const double written = points[i].first - offset;
        // Rows before the offset cannot be reached by a beacon's distance, and where the next row
        // allows the same speed a slip into it changes nothing.
        if (points[i].first < offset || points[i + 1].second == points[i].second) continue;
        // The trip through float repeats what happens to a beacon's distance. 50 is exact and 0.7
        // becomes slightly smaller, so both still find their row; 0.1 becomes about 0.1000000015,
        // lies beyond its row and is reported.
        const auto arrived = static_cast<double>(static_cast<float>(written));
        if (!(arrived > written)) continue;
        std::string shown;
        // Looks for the fewest digits that still show the arrived value as larger than the written
        // one, so the message does not print the same number twice. For 0.1 the first try with 10
        // digits is enough; 17 digits reproduce every double, so the loop ends with a text that
        // shows the difference.
        for (int digits = 10; digits <= 17; ++digits) {
            char text[40];
            std::snprintf(text, sizeof text, "%.*g", digits, arrived);
            shown = text;
            if (std::strtod(text, nullptr) > written) break;
        }
        // The scan's list of lines matches the module's points by index, which holds when both
        // have the same length. Otherwise the finding goes without a place, not with a wrong one.
        std::string where = rows.PointLines.size() == points.size() ? rows.PointLines[i] : std::string();
        // Beyond an offset the beacon's distance counts from the first row, not from 0.
        std::string counted = offset == 0.0 ? std::string()
                                            : "the row " + Shortest(points[i].first) + " lies " + Shortest(written) +
                                                  " m beyond the first row " + Shortest(offset) + ": ";
        configuration.Findings.push_back({Finding::Level::Warning,
                                          counted + Shortest(written) + " reaches the module as " + shown +
                                              " from a beacon; a beacon at " + Shortest(written) +
                                              " falls into the next row (" + Fixed(points[i + 1].second, 1) +
                                              " km/h instead of " + Fixed(points[i].second, 1) + " km/h)",
                                          where});
    }
    for (const DroppedPoint& dropped : rows.DroppedPoints) {
        std::string speedNow;
        try {
            // The offset is taken off because a beacon's distance counts from the first usable
            // point. If the distance cannot be parsed, the finding is still given, just without
            // the speed a beacon gets now.
            double distance = AtsNumberSyntax::ParseFp64(dropped.Distance) - offset;
            speedNow =
                ", so a beacon at " + Shortest(distance) + " m gets " + Fixed(SpeedAt(pattern, distance), 1) + " km/h";
        } catch (const std::exception&) {
        }
        configuration.Findings.push_back(
            {Finding::Level::Error,
             "the row '" + dropped.Row + "' repeats the distance " + dropped.Distance + " of " + dropped.FirstWhere +
                 " without a speed: the module merges the two rows into one without a speed and drops the point " +
                 dropped.Distance + " (" + dropped.Speed + " km/h) of " + dropped.FirstWhere + speedNow +
                 "; remove the row, or give it the speed",
             dropped.RepeatWhere});
    }
}

// The stop-pattern table as the module reads it: track 0 converted to numbers.
void ReadStopPattern(ModuleConfiguration& configuration, const AtsPluginParameters& parameters,
                     const ParameterFileLines& lines) {
    // Looks in the default section, as the module does. A missing key ends the reading of the
    // table, but not of the configuration: the log settings are still checked afterwards.
    auto path = parameters.FindParameter(StopPatternKey);
    if (!path) {
        AddFinding(configuration, Finding::Level::Error,
                   "StStopPatternTablePath is missing from the default section: the module fails at Load");
        configuration.StopPatternError = "StStopPatternTablePath is missing from the default section";
        return;
    }
    configuration.StopPatternTablePath = *path;
    // The table line by line first: its findings name the lines that the module's error leaves unnamed.
    size_t before = configuration.Findings.size();
    TableFileLines rows;
    // A relative path is joined to the module's folder, not to the current directory of the
    // simulator.
    std::string tablePath = platform::NativePath(
        platform::IsPathRooted(*path) ? *path : platform::JoinPath(AtsModule::ModuleDirectoryPath(), *path));
    // Speaks up when something other than a plain file stands at the path; when nothing stands
    // there the reason is empty, and the module's own error below reports the missing file.
    if (std::string reason = PathReason(tablePath); !reason.empty())
        AddKeyFinding(configuration, lines, Finding::Level::Warning, StopPatternKey,
                      "the stop-pattern table " + tablePath + " " + reason +
                          ", so the module reports it as a file that does not exist");
    bool tableExists = ExistingFile(tablePath);
    if (tableExists) {
        TextFileLayout layout = CheckTextEncoding(tablePath, *path, configuration.Findings);
        if (!layout.Encoding.empty()) configuration.Files.push_back({*path, layout.Encoding});
        if (!layout.Unreadable) {
            try {
                rows = ScanTableFile(AtsStorage::ReadText(*path), layout.FirstBodyLine, *path, configuration.Findings);
            } catch (const std::exception&) {
                // the module's own error follows
            }
        }
    }
    // Looks just at the findings added since the table was started, so an error in the parameter
    // file does not count as an explanation of a table that fails.
    bool linesNamed =
        std::any_of(configuration.Findings.begin() + static_cast<std::ptrdiff_t>(before), configuration.Findings.end(),
                    [](const Finding& finding) { return finding.Severity == Finding::Level::Error; });
    // The optional lets the pattern be built inside the try block and used after it; each failing
    // path returns, so it holds a value below.
    std::optional<Pattern> pattern;
    try {
        pattern.emplace(*path);
    } catch (const std::exception& error) {
        std::string message = error.what();
        configuration.StopPatternError = message;
        // The line scan has already named the cause at its line. The module's message stays in
        // StopPatternError and a second finding for the same fault is left out.
        if (linesNamed) return;
        // A message that names the file's line ("Pattern: <file>:5: ...") is the finding at that line.
        std::string place = "Pattern: " + *path + ":";
        if (message.starts_with(place)) {
            // Reads the digits after the file name and wants a colon and a space behind them. In
            // "Pattern: stop.csv:5: text" the digits start at 18 and end at 19; skipping the 9
            // characters of "Pattern: " leaves stop.csv:5 as the place.
            size_t digits = place.size(), end = digits;
            while (end < message.size() && message[end] >= '0' && message[end] <= '9') ++end;
            if (end > digits && message.compare(end, 2, ": ") == 0) {
                configuration.Findings.push_back({Finding::Level::Error, message, message.substr(9, end - 9)});
                return;
            }
        }
        // A message that names the row by its key ("Pattern: <file>: Row 50, track 0: ..."): the finding names its line.
        size_t row = message.find(": Row ");
        if (row != std::string::npos) {
            // Skips the 6 characters of ": Row " and takes the key up to the next colon or comma.
            // If neither follows, the count becomes huge and substr stops at the end of the
            // message.
            size_t start = row + 6;
            auto at = rows.RowLines.find(message.substr(start, message.find_first_of(":,", start) - start));
            if (at != rows.RowLines.end()) {
                // The module's own message: the check shows it once, as the Load error, with this place.
                configuration.Findings.push_back({Finding::Level::Error, message, at->second});
                return;
            }
        }
        // Reached when the message names neither a line nor a known row, so the finding is put at
        // the key in the parameter file, with hints added that may explain the failure.
        std::string hint = ReplacementCharacterHint(message);
        if (!tableExists) {
            // The path text is UTF-8; going through u8string makes the conversion right for names
            // outside ASCII on Windows as well.
            std::filesystem::path table = std::filesystem::path(std::u8string(tablePath.begin(), tablePath.end()));
            hint += DidYouMean(table.parent_path(), PathText(table.filename()));
        }
        AddKeyFinding(configuration, lines, Finding::Level::Error, StopPatternKey,
                      "the stop-pattern table fails at Load: " + message + hint);
        return;
    }
    for (const auto& [distance, speed] : pattern->Table().front())
        configuration.StopPattern.push_back({distance, speed});
    // The module refuses distances that do not ascend (the table fails above).
    const auto& points = configuration.StopPattern;
    for (size_t i = 1; i < points.size(); ++i) {
        // The allowed speed should not fall as the distance grows: 25 km/h at 100 m followed by 20
        // km/h at 200 m gives the warning. Equal speeds pass.
        if (points[i].Speed < points[i - 1].Speed) {
            std::string where = rows.PointLines.size() == points.size() ? rows.PointLines[i] : std::string();
            configuration.Findings.push_back(
                {Finding::Level::Warning,
                 "the allowed speed of the stop pattern falls further from the stop point (" +
                     Fixed(points[i - 1].Speed, 1) + " km/h at " + Fixed(points[i - 1].Distance, 1) + " m, " +
                     Fixed(points[i].Speed, 1) + " km/h at " + Fixed(points[i].Distance, 1) + " m)",
                 where});
            // One warning is enough to point at the table's shape, so later falls are not listed.
            break;
        }
    }
    CheckBeaconDistances(configuration, *pattern, rows);
    if (pattern->Table().size() > 1)
        AddFinding(configuration, Finding::Level::Warning,
                   "the stop-pattern table has " + std::to_string(pattern->Table().size()) +
                       " value columns; only the first one is used");
}
// What a LogLevel above Information keeps out of the log file; none for Information.
std::optional<std::string> HiddenLines(std::optional<LogLevelType> level) {
    const std::string information =
        "the Information lines (why the train braked: SfAts: EmergencyBrake with the speed and the allowed speed, "
        "or the warning left unacknowledged and line A4; SfAts: ResetRefused when line E4 is dead; SfAts: "
        "UnknownBeacon; the checks at each beacon and the numbers read at Load)";
    const std::string warning = "the Warning lines (a missing parameter file, a LogLevel the module does not know)";
    const std::string advice = "; write `LogLevel = Information` to see them";
    // Without a level, or with a name the module does not know, there is nothing to explain here;
    // CheckLogSettings reports the unknown name itself.
    if (!level) return std::nullopt;
    // A line is kept when its level's number is at least the configured one, so each case lists
    // the levels below its own. Information has the lowest number, hides nothing and takes the
    // default branch.
    switch (*level) {
        case LogLevelType::Warning: return "the log file gets no Information lines: it hides " + information + advice;
        case LogLevelType::Error:
            return "the log file gets only Error and Verbose lines: it hides " + information + ", and " + warning +
                   advice;
        case LogLevelType::Verbose:
            return "Verbose ranks above Error (the levels go by their numbers: Information 0, Warning 1, Error 2, "
                   "Verbose 3), so the log file gets only Verbose lines, which the module does not write: it hides "
                   "the Error lines (why Load failed, a fault in a frame), " +
                   warning + ", and " + information + "; the log stays almost empty" + advice;
        default: return std::nullopt;
    }
}

// The log file's keys: a level name the module does not know, a folder that does not exist.
void CheckLogSettings(ModuleConfiguration& configuration, const AtsPluginParameters& parameters,
                      const ParameterFileLines& lines) {
    // A problem with the level does not end the check, since the path is judged on its own
    // afterwards. Each finding here is placed at the key that has to be changed.
    std::optional<std::string> path = parameters.FindParameter(AtsLogFile::PathKey);
    std::optional<std::string> level = parameters.FindParameter(AtsLogFile::LevelKey);
    if (level && !AtsLogFile::LevelNamed(*level))
        AddKeyFinding(configuration, lines, Finding::Level::Warning, AtsLogFile::LevelKey,
                      "not a level the module knows (Information, Warning, Error, Verbose): it logs from Error upward");
    if (level && (!path || path->empty()))
        AddKeyFinding(configuration, lines, Finding::Level::Warning, AtsLogFile::LevelKey,
                      "there is no LogFilePath, so the module writes no log file");
    // Given only when a log file is asked for, so it does not appear together with the finding
    // above about a missing LogFilePath.
    if (std::optional<std::string> hidden = HiddenLines(level ? AtsLogFile::LevelNamed(*level) : std::nullopt);
        hidden && path && !path->empty())
        AddKeyFinding(configuration, lines, Finding::Level::Warning, AtsLogFile::LevelKey, *hidden);
    // From here on the checks concern the file itself, which exists only as a wish in the
    // configuration: nothing is written while checking.
    if (!path || path->empty()) return;
    configuration.LogFilePath = *path;
    std::string resolved =
        platform::IsPathRooted(*path) ? *path : platform::JoinPath(AtsModule::ModuleDirectoryPath(), *path);
    // The module's own rule: the log never replaces a file it reads, nor a file that is not a log of the module.
    platform::OutputOwnership ownership{AtsLogFile::FirstLine, "a log file of the module", {}};
    auto besideModule = [](const std::string& file) {
        return platform::NativePath(
            platform::IsPathRooted(file) ? file : platform::JoinPath(AtsModule::ModuleDirectoryPath(), file));
    };
    // The files that the module reads at Load: itself, the parameter file and, where the key is
    // set, the table. Those for which no identity is found are left out of the comparison below.
    std::vector<std::string> inputs{AtsModule::ModulePathWithFileName(),
                                    besideModule(std::string(AtsPluginParameters::PluginParametersFileName))};
    if (auto table = parameters.FindParameter(StopPatternKey)) inputs.push_back(besideModule(*table));
    for (const std::string& input : inputs)
        if (auto identity = platform::IdentityOf(input)) ownership.Inputs.push_back({*identity, input});
    if (std::optional<std::string> refusal = platform::OutputRefusal(platform::NativePath(resolved), ownership)) {
        // The opening words of the refusal decide the severity, so they must stay the same as the
        // wording that OutputRefusal uses. A log aimed at a file the module reads is an error;
        // another file that is no log of the module gives a warning.
        bool input = refusal->starts_with("it is a file that is read at Load");
        AddKeyFinding(
            configuration, lines, input ? Finding::Level::Error : Finding::Level::Warning, AtsLogFile::PathKey,
            "the module writes no log file: it leaves " + platform::NativePath(resolved) + " as it is, since " +
                *refusal + "; name a file of its own, for example 'LogFilePath = sfats.log'");
        return;
    }
    std::filesystem::path folder = std::filesystem::path(std::u8string(resolved.begin(), resolved.end())).parent_path();
    // With the error code, is_directory reports a failed lookup as false and does not throw, so a
    // folder that cannot be examined gets the same warning as a missing one.
    std::error_code error;
    if (!folder.empty() && !std::filesystem::is_directory(folder, error))
        AddKeyFinding(configuration, lines, Finding::Level::Warning, AtsLogFile::PathKey,
                      "the folder " + PathText(folder) + " does not exist, so the module cannot write its log file");
}
}  // namespace

// Returns the number also when it is out of range or unregistered; the fallback stands for a name
// that is not in the list, as after a Load that failed early.
int32_t ModuleConfiguration::NumberOf(const std::vector<ConfiguredNumber>& numbers, std::string_view name,
                                      int32_t fallback) {
    for (const auto& number : numbers)
        if (number.Name == name) return number.Number;
    return fallback;
}

// Keeps the order of the beacon table. The result is empty for a number that no kind has and holds
// several names where kinds share it.
std::vector<std::string> ModuleConfiguration::KindsOfBeacon(int32_t number) const {
    std::vector<std::string> kinds;
    for (const auto& beacon : Beacons)
        if (beacon.Number == number) kinds.push_back(beacon.Name);
    return kinds;
}

// Warnings do not count. A LoadError counts by itself, as it is kept outside the list of findings.
bool ModuleConfiguration::HasErrors() const {
    if (LoadError) return true;
    for (const auto& finding : Findings)
        if (finding.Severity == Finding::Level::Error) return true;
    return false;
}

ModuleConfiguration ReadModuleConfiguration(const std::filesystem::path& moduleFile,
                                            const std::optional<std::vector<ReadKey>>& readKeys) {
    ModuleConfiguration configuration;
    configuration.ModuleFile = moduleFile;
    // Declared outside both blocks, since the element checks after them still need the places of
    // the keys.
    ParameterFileLines lines;
    {
        // This scope ends before the log collector of the next block starts, so lines logged
        // during the scan do not enter LogLines. Its end clears the module location, which is why
        // the next block sets it again.
        ModulePathScope modulePath(moduleFile);
        lines = CheckParameterFile(configuration, readKeys ? *readKeys : ShippedReadKeys(moduleFile));
    }
    {
        ModulePathScope modulePath(moduleFile);
        LogCollector log(configuration.LogLines);
        // ReadStopPattern turns a table that fails into findings of its own, so the log settings
        // are still checked after it. What is caught here, such as a parameter file that cannot be
        // parsed, skips the remaining steps and leaves their lists empty.
        try {
            AtsPluginParameters parameters;
            configuration.Panel = ReadNumbers(parameters, PanelTypes::Table, true, configuration, lines);
            configuration.Sound = ReadNumbers(parameters, SoundTypes::Table, true, configuration, lines);
            configuration.Beacons = ReadNumbers(parameters, BeaconTypes::Table, false, configuration, lines);
            ReadStopPattern(configuration, parameters, lines);
            CheckLogSettings(configuration, parameters, lines);
        } catch (const std::exception& error) {
            configuration.LoadError = error.what();
        }
    }
    // These checks compare numbers already read and need no module location. They also run after a
    // LoadError, where an empty list simply yields no findings.
    CheckElements(configuration, configuration.Panel, "panel", lines);
    CheckElements(configuration, configuration.Sound, "sound", lines);
    CheckBeacons(configuration);
    return configuration;
}
}  // namespace simulator
