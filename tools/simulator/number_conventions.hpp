#pragma once
// The regional settings' number conventions as `sfats-sim check` shows them:
// the module reads decimal numbers with the user's separators, so a table
// written with "." reads differently under a decimal comma.
#include <string>
#include <vector>

#include "tools/simulator/module_configuration.hpp"

namespace simulator {
// "decimal separator ',', group separator '.'" for the settings in effect.
std::string NumberConventionsText();

// A warning for each value of the stop-pattern table (read as the module
// reads it, relative to the module folder of configuration) that reads as
// another number, or as none, under the "." convention.
std::vector<Finding> NumberConventionFindings(const ModuleConfiguration& configuration);
}  // namespace simulator
