#include "tools/simulator/configuration_check.hpp"

#include <optional>
#include <string_view>

#include "module/module_behaviours.hpp"
#include "runtime/ats_core.hpp"
#include "tools/simulator/library_scope.hpp"
#include "tools/simulator/run_folder.hpp"
#include "tools/simulator/text_format.hpp"

namespace simulator {
namespace {
std::string Numbers(const std::vector<ConfiguredNumber>& numbers) {
    std::string text;
    for (const auto& number : numbers) {
        text += (text.empty() ? "" : ", ") + number.Name + " " + std::to_string(number.Number);
        if (number.FromFile) text += " (set)";
        if (!number.Registered) text += " (not registered)";
    }
    return text;
}
}  // namespace

ModuleConfiguration CheckModuleFolder(const std::filesystem::path& folder) {
    std::filesystem::path moduleFile = std::filesystem::absolute(folder).lexically_normal() / ModuleCopyName;
    ModuleConfiguration configuration = ReadModuleConfiguration(moduleFile);
    // The module's own Load decides what it rejects; its log shows how it read the folder.
    std::vector<std::string> lines;
    {
        ModulePathScope modulePath(moduleFile);
        LogCollector log(lines);
        AtsCore::Load(ModuleBehaviours());
        AtsCore::Dispose();
    }
    // The last error line of Load names what it rejected.
    std::optional<std::string> loadError;
    const std::string_view prefix = "Error: AtsCore: Load: ";
    for (const auto& line : lines)
        if (line.starts_with(prefix)) loadError = line.substr(prefix.size());
    configuration.LogLines = std::move(lines);
    if (loadError) {
        configuration.LoadError = loadError;
        std::erase_if(configuration.Findings, [&](const Finding& finding) { return finding.Text == *loadError; });
    }
    return configuration;
}

std::string CheckReport(const ModuleConfiguration& configuration) {
    std::string text = "Module folder: " + PathText(configuration.ModuleFile.parent_path()) + " (read as " +
                       PathText(configuration.ModuleFile.filename()) + ")\n";
    text += "\nThe module's log at Load:\n";
    for (const auto& line : configuration.LogLines) text += "  " + line + "\n";
    text += "\nLoad:            " + (configuration.LoadError ? "rejected: " + *configuration.LoadError : std::string("accepted")) + "\n";
    text += "Panel elements:  " + Numbers(configuration.Panel) + "\n";
    text += "Sound elements:  " + Numbers(configuration.Sound) + "\n";
    text += "Beacon numbers:  " + Numbers(configuration.Beacons) + "\n";
    if (configuration.StopPatternTablePath) {
        text += "Stop pattern:    " + *configuration.StopPatternTablePath + ", track 0: " +
                std::to_string(configuration.StopPattern.size()) + " points";
        text += " (distance to the stop point: allowed speed)";
        for (size_t i = 0; i < configuration.StopPattern.size(); ++i) {
            const auto& point = configuration.StopPattern[i];
            text += std::string(i % 6 == 0 ? "\n                 " : ", ") + Fixed(point.Distance, 1) + " m: " +
                    Fixed(point.Speed, 1) + " km/h";
        }
        text += "\n";
    }
    size_t errors = 0, warnings = 0;
    if (!configuration.Findings.empty()) text += "\nFindings:\n";
    for (const auto& finding : configuration.Findings) {
        bool error = finding.Severity == Finding::Level::Error;
        (error ? errors : warnings) += 1;
        text += std::string(error ? "  error:   " : "  warning: ") + finding.Text + "\n";
    }
    // A rejected Load counts once, also when the findings name its cause.
    if (errors == 0 && configuration.LoadError) errors = 1;
    text += "\nResult: " + std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") + std::to_string(warnings) +
            (warnings == 1 ? " warning" : " warnings") + "\n";
    return text;
}
}  // namespace simulator
