#pragma once
// Which module file a scenario run drives: the command line's, else the
// scenario's [run] module, else the module of the name it runs as (SfAts.dll
// unless `run --as` names another) in the configuration folder (the layout of
// a vehicle's folder), else the module beside the tool.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace simulator {
struct RunModule {
    std::filesystem::path File;
    std::string Origin;              // where the choice came from, as the timeline tells it
    std::vector<std::string> Notes;  // modules passed over, and why
};

// besideTool: the module built or packaged with the tool. runAs: the file name
// the run gives its copy of the module (empty: SfAts.dll). Natively the
// configuration folder's <name>.so counts too (SfAts.so), and a <name>.dll that
// this system cannot load (a Windows DLL for the native tool) is passed over
// with a note.
RunModule ChooseRunModule(const std::optional<std::filesystem::path>& commandLine,
                          const std::optional<std::filesystem::path>& scenarioModule,
                          const std::filesystem::path& configuration, const std::filesystem::path& besideTool,
                          const std::filesystem::path& runAs = {});
}  // namespace simulator
