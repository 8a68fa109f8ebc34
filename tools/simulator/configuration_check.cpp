/*
 * Loads a module's behaviours in this process against a given folder, and turns what the load
 * logged, rejected and asked for into a configuration with findings, a printed report and a pass
 * or fail verdict. The load comes first, because the keys it requested tell the file reader which
 * written keys go unread. The findings are then graded, freed of duplicates and matched with the
 * load error, and both the report and the verdict work on that finished list. AtsCore is reached
 * through static calls, so one load is disposed before another can begin.
 */
#include "tools/simulator/configuration_check.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/quiet_fault_report.hpp"
#include "runtime/ats_core.hpp"
#include "runtime/ats_simulation_environment.hpp"
#include "tools/simulator/library_scope.hpp"
#include "tools/simulator/number_conventions.hpp"
#include "tools/simulator/run_folder.hpp"
#include "tools/simulator/text_format.hpp"

namespace simulator {
namespace {
// A number from the file that is also unregistered gets both marks, such as "Bell 3 (set) (not
// registered)"; an empty list gives an empty text.
std::string Numbers(const std::vector<ConfiguredNumber>& numbers) {
    std::string text;
    for (const auto& number : numbers) {
        text += (text.empty() ? "" : ", ") + number.Name + " " + std::to_string(number.Number);
        if (number.FromFile) text += " (set)";
        if (!number.Registered) text += " (not registered)";
    }
    return text;
}

struct LoadResult {
    std::vector<std::string> LogLines;
    std::optional<std::string> Error;
    std::optional<std::vector<ReadKey>> ReadKeys;  // what the getters were asked for; none when Load failed
};

// The module's own Load, in-process: what it rejects, what it logs, which keys it asks for.
LoadResult LoadModule(const std::filesystem::path& moduleFile, AtsBehaviourRegistry registry) {
    LoadResult result;
    {
        // A rejected Load is reported with the findings, not as the module's fault report before them.
        platform::QuietFaultReport quiet;
        // The guards last until the closing brace, so Load and Dispose both run with the module
        // path, the log collection and the redirection in place.
        ModulePathScope modulePath(moduleFile);
        LogCollector log(result.LogLines);
        // The lines are collected here; the log file of the author's drive stays as it is.
        LogFileRedirection noLogFile{std::filesystem::path()};
        AtsCore::Load(registry);
        // A load that ended in fail-safe leaves ReadKeys unset rather than empty: an empty list
        // would say that the module asked for no key at all, which is a different result.
        if (!AtsCore::IsFailSafe() && AtsSimulationEnvironment::Instance() != nullptr) {
            std::vector<ReadKey> keys;
            for (const auto& requested : AtsSimulationEnvironment::Instance()->PluginParameters().RequestedKeys())
                keys.push_back({requested.Section, requested.Key, requested.Spelling});
            result.ReadKeys = std::move(keys);
        }
        // Comes after the keys are copied out, since they are obtained through the environment
        // instance of this load.
        AtsCore::Dispose();
    }
    // The last error line of Load names what it rejected.
    const std::string_view prefix = "Error: AtsCore: Load: ";
    // Each match overwrites the one before, which leaves the last; "Error: AtsCore: Load: no such
    // file" becomes "no such file".
    for (const auto& line : result.LogLines)
        if (line.starts_with(prefix)) result.Error = line.substr(prefix.size());
    return result;
}
}  // namespace

ModuleConfiguration CheckModuleFolder(const std::filesystem::path& folder, AtsBehaviourRegistry registry,
                                      const CheckOptions& options) {
    // Made absolute and normalised, so that a folder given as "." still yields a full parent path
    // for the report.
    std::filesystem::path moduleFile =
        std::filesystem::absolute(folder).lexically_normal() /
        std::filesystem::path(std::u8string(options.ModuleFileName.begin(), options.ModuleFileName.end()));
    LoadResult load = LoadModule(moduleFile, registry);
    ModuleConfiguration configuration = ReadModuleConfiguration(moduleFile, load.ReadKeys);
    configuration.LogLines = std::move(load.LogLines);
    for (Finding& finding : NumberConventionFindings(configuration))
        configuration.Findings.push_back(std::move(finding));
    configuration.LoadError = load.Error;
    // Done before duplicates are compared and errors counted, so both see the final severity.
    if (options.KnowsTheModulesKeys)
        for (Finding& finding : configuration.Findings)
            if (finding.CanDisableProtection) finding.Severity = Finding::Level::Error;
    // Each finding once.
    std::vector<Finding> unique;
    for (auto& finding : configuration.Findings)
        if (std::find(unique.begin(), unique.end(), finding) == unique.end()) unique.push_back(std::move(finding));
    configuration.Findings = std::move(unique);
    if (load.Error) {
        // The Load line names the error; a finding with the same text only adds its place, unless the text names it.
        auto same = std::find_if(configuration.Findings.begin(), configuration.Findings.end(),
                                 [&](const Finding& finding) { return finding.Text == *load.Error; });
        if (same != configuration.Findings.end()) {
            // The place goes in front unless the error already holds it: the text "bad value"
            // found at table.txt:7 becomes "table.txt:7: bad value", while an error that already
            // contains "table.txt:7: " stays as it is.
            if (!same->Where.empty() && load.Error->find(same->Where + ": ") == std::string::npos)
                configuration.LoadError = same->Where + ": " + *load.Error;
            // Must follow the use of same->Where, as erasing ends the iterator's validity; the
            // report then shows this cause at its Load line alone.
            configuration.Findings.erase(same);
        }
    }
    return configuration;
}

bool CheckFails(const ModuleConfiguration& configuration, const CheckOptions& options) {
    return configuration.HasErrors() || (options.Strict && !configuration.Findings.empty());
}

std::string CheckReport(const ModuleConfiguration& configuration, const CheckOptions& options) {
    std::string text = "Module folder: " + PathText(configuration.ModuleFile.parent_path()) + " (read as " +
                       PathText(configuration.ModuleFile.filename()) + ")\n";
    size_t errors = 0, warnings = 0;
    if (!configuration.Findings.empty()) text += "\nFindings:\n";
    for (const auto& finding : configuration.Findings) {
        bool error = finding.Severity == Finding::Level::Error;
        (error ? errors : warnings) += 1;
        text += std::string(error ? "  error:   " : "  warning: ") + finding.Line() + "\n";
    }
    text += "\nLoad:            " +
            (configuration.LoadError ? "rejected: " + *configuration.LoadError : std::string("accepted")) + "\n";
    for (const auto& file : configuration.Files)
        text += "File:            " + file.Name + ", read as " + file.Encoding + "\n";
    text += "Panel elements:  " + Numbers(configuration.Panel) + "\n";
    text += "Sound elements:  " + Numbers(configuration.Sound) + "\n";
    text += "Beacon numbers:  " + Numbers(configuration.Beacons) + "\n";
    text += "Numbers:         " + NumberConventionsText() + " (the regional settings in effect)\n";
    if (configuration.StopPatternTablePath) {
        text += "Stop pattern:    " + *configuration.StopPatternTablePath +
                ", track 0: " + std::to_string(configuration.StopPattern.size()) + " points";
        text += " (distance to the stop point: allowed speed)";
        // Six points to a line: indexes 0, 6 and 12 start a new indented line, the others follow
        // after a comma.
        for (size_t i = 0; i < configuration.StopPattern.size(); ++i) {
            const auto& point = configuration.StopPattern[i];
            text += std::string(i % 6 == 0 ? "\n                 " : ", ") + Fixed(point.Distance, 1) +
                    " m: " + Fixed(point.Speed, 1) + " km/h";
        }
        text += "\n";
    }
    if (options.Verbose) {
        text += "\nThe module's log at Load:\n";
        for (const auto& line : configuration.LogLines) text += "  " + line + "\n";
    }
    // A rejected Load counts once, also when the findings name its cause.
    if (errors == 0 && configuration.LoadError) errors = 1;
    text += "\nResult: " + std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") +
            std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings");
    if (options.Strict && warnings > 0) text += " (strict: the warnings count as errors)";
    text += "\n";
    return text;
}
}  // namespace simulator
