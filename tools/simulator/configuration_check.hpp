#pragma once
// `sfats-sim check` and a module's own checker: validates a module folder's
// configuration without a run. Part of the simulator library (sfats_simulator),
// which holds no module's registry: the caller names the behaviours.
#include <filesystem>
#include <string>

#include "runtime/ats_behaviour.hpp"
#include "tools/simulator/module_configuration.hpp"

namespace simulator {
struct CheckOptions {
    // The module file's name: the default section is named after it.
    std::string ModuleFileName = "SfAts.dll";
    // Warnings count as errors.
    bool Strict = false;
    // The registry is the module's own, so the check knows every key it reads:
    // a key it does not read, or one before the first section, is an error.
    // False for a module file of another name than the checker's (its own
    // behaviours may read keys the registry does not know): then those are
    // warnings.
    bool KnowsTheModulesKeys = true;
    // The report shows the module's own log lines of the Load too.
    bool Verbose = false;
};

// Loads the module in-process with the folder as its directory (the module file
// is taken to be folder/<ModuleFileName>) and the behaviours of registry (the
// module's ModuleBehaviours(): the shipped one's, or an author's own), showing
// every line it logs, and adds what it would reject at Load and what it would
// silently drop. The keys it reports as not read are those that no parameter
// getter was asked for during that Load.
ModuleConfiguration CheckModuleFolder(const std::filesystem::path& folder, AtsBehaviourRegistry registry,
                                      const CheckOptions& options = {});

// The report printed by the command.
std::string CheckReport(const ModuleConfiguration& configuration, const CheckOptions& options = {});

// The exit status of the command: 1 when there is an error (or, strict, a warning).
bool CheckFails(const ModuleConfiguration& configuration, const CheckOptions& options);
}  // namespace simulator
