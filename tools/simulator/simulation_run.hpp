#pragma once
// Runs a scenario: loads the module from its run folder as a host does and
// drives it frame by frame, the train model following the handles it returns.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/simulator/run_record.hpp"
#include "tools/simulator/scenario.hpp"

namespace simulator {
struct RunSettings {
    std::filesystem::path Module;  // the module file to run (SfAts.so, SfAts.dll)
    std::filesystem::path Output;  // the run folder (run_folder.hpp)
    std::string ModuleOrigin;         // why this module (run_module.hpp), for the timeline
    std::vector<std::string> Notes;   // told at the start of the timeline
    // The file name of the module's copy, whose default section the module
    // reads; empty: the module's own name with .dll (run_folder.hpp).
    std::filesystem::path CopyName;
};

// Throws std::runtime_error when the run folder cannot be made or the module
// cannot be loaded.
RunRecord RunScenario(const Scenario& scenario, const RunSettings& settings);
}  // namespace simulator
