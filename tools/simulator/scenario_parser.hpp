#pragma once
// Reads scenario files. The format is described in the README ("Simulator").
#include <filesystem>
#include <string>
#include <string_view>

#include "tools/simulator/scenario.hpp"
#include "tools/simulator/scenario_error.hpp"

namespace simulator {
// Reads and checks a scenario file; relative paths in it are taken from its folder.
Scenario LoadScenario(const std::filesystem::path& file);
// The same for text already in memory; file names the text in messages and
// gives the folder for relative paths.
Scenario ParseScenario(std::string_view text, const std::filesystem::path& file);
}  // namespace simulator
