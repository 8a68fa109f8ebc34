#pragma once
// `sfats-sim check`: validates a module folder's configuration without a run.
#include <filesystem>
#include <string>

#include "tools/simulator/module_configuration.hpp"

namespace simulator {
// Loads the module in-process with the folder as its directory (the module file
// is taken to be folder/SfAts.dll), showing every line it logs, and adds what
// it would reject at Load and what it would silently drop.
ModuleConfiguration CheckModuleFolder(const std::filesystem::path& folder);

// The report printed by the command.
std::string CheckReport(const ModuleConfiguration& configuration);
}  // namespace simulator
