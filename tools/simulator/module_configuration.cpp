#include "tools/simulator/module_configuration.hpp"

#include <cctype>
#include <exception>
#include <map>
#include <string_view>

#include "parameter_files/ats_parser.hpp"
#include "parameter_files/ats_plugin_parameters.hpp"
#include "parameter_files/ats_storage.hpp"
#include "protection/beacon_translator.hpp"
#include "protection/element_types.hpp"
#include "protection/pattern.hpp"
#include "platform/ats_error.hpp"
#include "tools/simulator/library_scope.hpp"
#include "tools/simulator/run_folder.hpp"
#include "tools/simulator/text_format.hpp"

namespace simulator {
namespace {
void AddFinding(ModuleConfiguration& configuration, Finding::Level level, std::string text) {
    configuration.Findings.push_back(Finding{level, std::move(text)});
}

// The numbers of one table as the module gives them: the parameter file's
// value, else the built-in one; a number already taken stays unregistered.
std::vector<ConfiguredNumber> ReadNumbers(const AtsPluginParameters& parameters, const AtsConstantsTable& table,
                                          bool claimsNumbers, ModuleConfiguration& configuration) {
    std::vector<ConfiguredNumber> numbers;
    for (const auto& name : table.Constants) {
        ConfiguredNumber number{std::string(name.Name), name.Value, false, true};
        if (auto value = parameters.FindParameter(name.Name); value && !value->empty()) {
            try {
                number.Number = parameters.ParseIndex(name.Name, *value);
                number.FromFile = true;
            } catch (const std::exception& error) {
                AddFinding(configuration, Finding::Level::Error, error.what());
            }
        }
        if (claimsNumbers)
            for (const auto& earlier : numbers)
                if (earlier.Registered && earlier.Number == number.Number) number.Registered = false;
        numbers.push_back(number);
    }
    return numbers;
}

void CheckElements(ModuleConfiguration& configuration, const std::vector<ConfiguredNumber>& numbers,
                   const char* table) {
    for (const auto& number : numbers) {
        if (number.Number < 0 || number.Number > 255)
            AddFinding(configuration, Finding::Level::Error,
                       std::string(table) + "." + number.Name + " is set to " + std::to_string(number.Number) +
                           ", outside the host's array (0 to 255)");
        if (!number.Registered) {
            std::string holder;
            for (const auto& other : numbers)
                if (other.Registered && other.Number == number.Number) holder = other.Name;
            AddFinding(configuration, Finding::Level::Warning,
                       std::string(table) + "." + number.Name + " and " + table + "." + holder + " share element " +
                           std::to_string(number.Number) + ": " + number.Name +
                           " is not registered, so the module neither reads nor writes it");
        }
    }
}

void CheckBeacons(ModuleConfiguration& configuration) {
    std::map<int32_t, std::vector<std::string>> byNumber;
    for (const auto& beacon : configuration.Beacons) byNumber[beacon.Number].push_back(beacon.Name);
    for (const auto& [number, names] : byNumber) {
        if (names.size() < 2) continue;
        std::string list;
        for (const auto& name : names) list += (list.empty() ? "" : " and ") + name;
        AddFinding(configuration, Finding::Level::Warning,
                   "beacon kinds " + list + " share the host number " + std::to_string(number) +
                       ": a beacon of type " + std::to_string(number) + " runs all of them, in this order");
    }
}
constexpr std::string_view StopPatternKey = "StStopPatternTablePath";

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Keys and sections of the parameter file that the module never reads.
void CheckParameterFile(ModuleConfiguration& configuration) {
    std::optional<AtsIni> ini;
    try {
        ini = AtsParser::ParseIni(std::string(AtsPluginParameters::PluginParametersFileName), AtsStorage::ReadText);
    } catch (const FileNotFoundError&) {
        AddFinding(configuration, Finding::Level::Warning,
                   "there is no PluginParameters.txt: every number keeps its built-in value, and the module fails "
                   "at Load for want of StStopPatternTablePath");
        return;
    } catch (const std::exception&) {
        return;  // the reader's own error is the Load error
    }
    std::string defaultSection = Lower(PathText(configuration.ModuleFile.filename()));
    bool found = false;
    for (const auto& [name, section] : ini->SectionDictionary()) {
        if (name == defaultSection) {
            found = true;
            for (const auto& [key, value] : section.GetPairArray()) {
                bool known = Lower(StopPatternKey) == key;
                for (const auto* table : {&configuration.Panel, &configuration.Sound, &configuration.Beacons})
                    for (const auto& number : *table) known = known || Lower(number.Name) == key;
                if (!known)
                    AddFinding(configuration, Finding::Level::Warning,
                               "PluginParameters.txt: the key '" + key + "' in [" + name +
                                   "] is not one the module reads (a misspelt name keeps its default)");
            }
        } else {
            AddFinding(configuration, Finding::Level::Warning,
                       "PluginParameters.txt: the module reads only the section [" + defaultSection +
                           "] (its file name); the section [" + name + "] is ignored");
        }
    }
    if (!found)
        AddFinding(configuration, Finding::Level::Warning,
                   "PluginParameters.txt has no section [" + defaultSection +
                       "]: every number keeps its built-in value");
}

// The stop-pattern table as the module reads it: track 0 converted to numbers.
void ReadStopPattern(ModuleConfiguration& configuration, const AtsPluginParameters& parameters) {
    auto path = parameters.FindParameter(StopPatternKey);
    if (!path) {
        AddFinding(configuration, Finding::Level::Error,
                   "StStopPatternTablePath is missing from the default section: the module fails at Load");
        return;
    }
    configuration.StopPatternTablePath = *path;
    std::optional<Pattern> pattern;
    try {
        pattern.emplace(*path);
    } catch (const std::exception& error) {
        AddFinding(configuration, Finding::Level::Error, std::string("the stop-pattern table fails at Load: ") + error.what());
        return;
    }
    for (const auto& [distance, speed] : pattern->Table().front()) configuration.StopPattern.push_back({distance, speed});
    const auto& points = configuration.StopPattern;
    for (size_t i = 1; i < points.size(); ++i) {
        if (points[i].Distance <= points[i - 1].Distance) {
            AddFinding(configuration, Finding::Level::Warning,
                       "the stop-pattern distances do not ascend (" + Fixed(points[i - 1].Distance, 1) + " m, then " +
                           Fixed(points[i].Distance, 1) +
                           " m): the first row at or beyond a distance gives its speed, in the order of the file");
            break;
        }
    }
    for (size_t i = 1; i < points.size(); ++i) {
        if (points[i].Distance > points[i - 1].Distance && points[i].Speed < points[i - 1].Speed) {
            AddFinding(configuration, Finding::Level::Warning,
                       "the allowed speed of the stop pattern falls further from the stop point (" +
                           Fixed(points[i - 1].Speed, 1) + " km/h at " + Fixed(points[i - 1].Distance, 1) +
                           " m, " + Fixed(points[i].Speed, 1) + " km/h at " + Fixed(points[i].Distance, 1) +
                           " m)");
            break;
        }
    }
    if (pattern->Table().size() > 1)
        AddFinding(configuration, Finding::Level::Warning,
                   "the stop-pattern table has " + std::to_string(pattern->Table().size()) +
                       " value columns; only the first one is used");
}
}  // namespace

int32_t ModuleConfiguration::NumberOf(const std::vector<ConfiguredNumber>& numbers, std::string_view name,
                                      int32_t fallback) {
    for (const auto& number : numbers)
        if (number.Name == name) return number.Number;
    return fallback;
}

std::vector<std::string> ModuleConfiguration::KindsOfBeacon(int32_t number) const {
    std::vector<std::string> kinds;
    for (const auto& beacon : Beacons)
        if (beacon.Number == number) kinds.push_back(beacon.Name);
    return kinds;
}

bool ModuleConfiguration::HasErrors() const {
    if (LoadError) return true;
    for (const auto& finding : Findings)
        if (finding.Severity == Finding::Level::Error) return true;
    return false;
}

ModuleConfiguration ReadModuleConfiguration(const std::filesystem::path& moduleFile) {
    ModuleConfiguration configuration;
    configuration.ModuleFile = moduleFile;
    ModulePathScope modulePath(moduleFile);
    {
        LogCollector log(configuration.LogLines);
        try {
            AtsPluginParameters parameters;
            configuration.Panel = ReadNumbers(parameters, PanelTypes::Table, true, configuration);
            configuration.Sound = ReadNumbers(parameters, SoundTypes::Table, true, configuration);
            configuration.Beacons = ReadNumbers(parameters, BeaconTypes::Table, false, configuration);
            ReadStopPattern(configuration, parameters);
        } catch (const std::exception& error) {
            configuration.LoadError = error.what();
        }
    }
    if (!configuration.LoadError) CheckParameterFile(configuration);
    CheckElements(configuration, configuration.Panel, "PanelTypes");
    CheckElements(configuration, configuration.Sound, "SoundTypes");
    CheckBeacons(configuration);
    return configuration;
}
}  // namespace simulator
