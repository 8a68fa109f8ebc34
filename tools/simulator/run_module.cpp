#include "tools/simulator/run_module.hpp"

#include "platform/dynamic_library.hpp"
#include "tools/simulator/run_folder.hpp"

namespace simulator {
namespace fs = std::filesystem;

RunModule ChooseRunModule(const std::optional<fs::path>& commandLine, const std::optional<fs::path>& scenarioModule,
                          const fs::path& configuration, const fs::path& besideTool) {
    if (commandLine) return {fs::absolute(*commandLine), "--module", {}};
    if (scenarioModule) return {fs::absolute(*scenarioModule), "module = in the scenario's [run]", {}};
    RunModule chosen;
#if defined(_WIN32)
    const char* const names[] = {"SfAts.dll"};
#else
    const char* const names[] = {"SfAts.dll", "SfAts.so"};
#endif
    for (const char* name : names) {
        fs::path candidate = configuration / name;
        if (!fs::is_regular_file(candidate)) continue;
        if (platform::IsLibraryOfThisSystem(PathText(candidate))) {
            chosen.File = fs::absolute(candidate);
            chosen.Origin = std::string(name) + " in the configuration folder";
            return chosen;
        }
        chosen.Notes.push_back("the configuration folder's " + std::string(name) +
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
