#include "tools/simulator/module_configuration.hpp"

#include <exception>
#include <map>
#include <string_view>

#include "parameter_files/ats_plugin_parameters.hpp"
#include "runtime/ats_debug.hpp"
#include "runtime/ats_error.hpp"
#include "runtime/ats_module.hpp"
#include "tools/simulator/beacon_kinds.hpp"
#include "tools/simulator/run_folder.hpp"

namespace simulator {
namespace {
struct NamedDefault {
    std::string_view Name;
    int32_t Number;
};
constexpr NamedDefault PanelNames[] = {{"WhiteLamp", 0}, {"RedLamp", 1}, {"LineE4", 241}, {"LineA4", 242}};
constexpr NamedDefault SoundNames[] = {{"Bell", 0}, {"Chime", 1}, {"ChimeLeft", 21}, {"ChimeRight", 22}};

const char* LevelName(LogLevelType level) {
    switch (level) {
        case LogLevelType::Information: return "Information";
        case LogLevelType::Warning: return "Warning";
        case LogLevelType::Error: return "Error";
        case LogLevelType::Verbose: return "Verbose";
    }
    return "";
}

// Installs a receiver for every level while alive; clears them afterwards.
class LogCollector {
public:
    explicit LogCollector(std::vector<std::string>& lines) {
        AtsDebug::SetReceiver([&lines](LogLevelType level, std::string_view text) {
            lines.push_back(std::string(LevelName(level)) + ": " + std::string(text));
        });
    }
    ~LogCollector() { AtsDebug::SetReceiver(AtsDebug::Receiver{}); }
    LogCollector(const LogCollector&) = delete;
    LogCollector& operator=(const LogCollector&) = delete;
};

// Keeps the module location pointed at moduleFile while alive.
class ModulePathScope {
public:
    explicit ModulePathScope(const std::filesystem::path& moduleFile) { AtsModule::SetModulePath(PathText(moduleFile)); }
    ~ModulePathScope() { AtsModule::SetModulePath(std::nullopt); }
    ModulePathScope(const ModulePathScope&) = delete;
    ModulePathScope& operator=(const ModulePathScope&) = delete;
};

void AddFinding(ModuleConfiguration& configuration, Finding::Level level, std::string text) {
    configuration.Findings.push_back(Finding{level, std::move(text)});
}

// The numbers of one table as the module gives them: the parameter file's
// value, else the built-in one; a number already taken stays unregistered.
template <class Names>
std::vector<ConfiguredNumber> ReadNumbers(const AtsPluginParameters& parameters, const Names& names,
                                          bool claimsNumbers, ModuleConfiguration& configuration) {
    std::vector<ConfiguredNumber> numbers;
    for (const auto& name : names) {
        ConfiguredNumber number{std::string(name.Name), name.Number, false, true};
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
            configuration.Panel = ReadNumbers(parameters, PanelNames, true, configuration);
            configuration.Sound = ReadNumbers(parameters, SoundNames, true, configuration);
            configuration.Beacons = ReadNumbers(parameters, BeaconKinds(), false, configuration);
        } catch (const std::exception& error) {
            configuration.LoadError = error.what();
        }
    }
    CheckElements(configuration, configuration.Panel, "PanelTypes");
    CheckElements(configuration, configuration.Sound, "SoundTypes");
    CheckBeacons(configuration);
    return configuration;
}
}  // namespace simulator
