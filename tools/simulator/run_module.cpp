/*
 * Tries the sources in order of precedence and returns the first that fits, with a text that says
 * where it came from. A path from the command line or the scenario, and the module beside the
 * tool, are made absolute without a test that the file exists. Only candidates in the
 * configuration folder are tested: a missing one is skipped silently, while one this system cannot
 * load leaves a note that travels with the final choice.
 */
#include "tools/simulator/run_module.hpp"

#include "platform/dynamic_library.hpp"
#include "tools/simulator/run_folder.hpp"

namespace simulator {
namespace fs = std::filesystem;

RunModule ChooseRunModule(const std::optional<fs::path>& commandLine, const std::optional<fs::path>& scenarioModule,
                          const fs::path& configuration, const fs::path& besideTool, const fs::path& runAs) {
    if (commandLine) return {fs::absolute(*commandLine), "--module", {}};
    if (scenarioModule) return {fs::absolute(*scenarioModule), "module = in the scenario's [run]", {}};
    RunModule chosen;
    fs::path asName = runAs.empty() ? fs::path(ModuleCopyName) : runAs;
    std::vector<fs::path> names = {asName};
#if !defined(_WIN32)
    // SfAts.dll adds SfAts.so as the second candidate; a name already ending in .so is tried once.
    if (asName.extension() != ".so") names.push_back(fs::path(asName.stem()).concat(".so"));
#endif
    for (const fs::path& name : names) {
        fs::path candidate = configuration / name;
        if (!fs::is_regular_file(candidate)) continue;
        if (platform::IsLibraryOfThisSystem(PathText(candidate))) {
            chosen.File = fs::absolute(candidate);
            chosen.Origin = PathText(name) + " in the configuration folder";
            return chosen;
        }
        chosen.Notes.push_back("the configuration folder's " + PathText(name) +
                               " is no module this build of sfats-sim can load"
#if !defined(_WIN32)
                               " (a Windows DLL runs with sfats-sim.exe, under Wine or on Windows)"
#endif
                               "; it is passed over");
    }
    chosen.File = fs::absolute(besideTool);
    chosen.Origin = "the module beside sfats-sim";
    return chosen;
}
}  // namespace simulator
