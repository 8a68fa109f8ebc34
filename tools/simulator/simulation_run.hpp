#pragma once
// Runs a scenario: loads the module from its run folder as a host does and
// drives it frame by frame, the train model following the handles it returns.
#include <filesystem>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "host/host_module.hpp"
#include "tools/simulator/module_configuration.hpp"
#include "tools/simulator/run_record.hpp"
#include "tools/simulator/scenario.hpp"

namespace simulator {
struct RunSettings {
    std::filesystem::path Module;    // the module file to run (SfAts.so, SfAts.dll)
    std::filesystem::path Output;    // the run folder (run_folder.hpp)
    std::string ModuleOrigin;        // why this module (run_module.hpp), for the timeline
    std::vector<std::string> Notes;  // told at the start of the timeline
    // The file name of the module's copy, whose default section the module
    // reads; empty: the module's own name with .dll (run_folder.hpp).
    std::filesystem::path CopyName;
    // The module writes its log into <Output>/module.log from the Information
    // lines up, and the timeline tells its decision lines. It works through the
    // process's environment: never for runs on several threads at once.
    bool ModuleLog = false;
    // Without ModuleLog: where the process's environment already sends the
    // module's log (LogFileRedirection, set up once for runs on several
    // threads), for the timeline and the checks.
    std::optional<std::filesystem::path> RedirectedModuleLog;
};

// A module ready for runs: copied with its configuration into a run folder,
// the configuration read, the library loaded. Each run Loads and Disposes it,
// so one prepared module serves any number of runs one after the other.
struct PreparedModule {
    std::filesystem::path Source;  // the module file given
    std::filesystem::path Copy;    // MyAts.dll in the run folder
    ModuleConfiguration Configuration;
    std::unique_ptr<HostModule> Host;
};

// Prepares output as a run folder (run_folder.hpp) for moduleFile and the
// configuration folder, the copy named copyName (empty: the module's own name
// with .dll). Reads the configuration with the library in this process, which
// is not safe to do on two threads at once. Throws std::runtime_error when the
// folder cannot be made or the module cannot be loaded.
PreparedModule PrepareModule(const std::filesystem::path& output, const std::filesystem::path& moduleFile,
                             const std::filesystem::path& configuration, const std::filesystem::path& copyName = {});

// One run on a prepared module; its outputs belong in settings.Output (the
// record's RunFolder), which the run itself does not touch. settings.Module is
// not used: the prepared module is the one run.
RunRecord RunScenario(const Scenario& scenario, PreparedModule& module, const RunSettings& settings);

// PrepareModule in settings.Output, then the run. Throws std::runtime_error
// when the run folder cannot be made or the module cannot be loaded.
RunRecord RunScenario(const Scenario& scenario, const RunSettings& settings);
}  // namespace simulator
