#pragma once
// `sfats-sim check`: validates a module folder's configuration without a run.
#include <filesystem>
#include <string>

#include "module/module_behaviours.hpp"
#include "tools/simulator/module_configuration.hpp"

namespace simulator {
struct CheckOptions {
    // The module file's name: the default section is named after it.
    std::string ModuleFileName = "SfAts.dll";
    // Warnings count as errors.
    bool Strict = false;
    // The behaviours Load creates: the shipped module's, or an author's own
    // (checked in their own tests or tool), whose keys then count as read.
    AtsBehaviourRegistry Registry = ModuleBehaviours();
    // The registry is the module's own, so the check knows every key it reads:
    // a key it does not read, or one before the first section, is an error.
    // False for a module file whose behaviours the check does not load: then
    // those are warnings.
    bool KnowsTheModulesKeys = true;
    // The report shows the module's own log lines of the Load too.
    bool Verbose = false;
};

// Loads the module in-process with the folder as its directory (the module file
// is taken to be folder/<ModuleFileName>), showing every line it logs, and adds
// what it would reject at Load and what it would silently drop. The keys it
// reports as not read are those that no parameter getter was asked for during
// that Load.
ModuleConfiguration CheckModuleFolder(const std::filesystem::path& folder, const CheckOptions& options = {});

// The report printed by the command.
std::string CheckReport(const ModuleConfiguration& configuration, const CheckOptions& options = {});

// The exit status of the command: 1 when there is an error (or, strict, a warning).
bool CheckFails(const ModuleConfiguration& configuration, const CheckOptions& options);
}  // namespace simulator
