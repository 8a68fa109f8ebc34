#pragma once
// The modules a benchmark loads through the exports: SFATS_MODULE,
// SFATS_PASS_THROUGH_MODULE, SFATS_TRIVIAL_MODULE and SFATS_RECORDER_MODULE in
// the environment, else the ones this build made; and the shipped settings
// that go next to them.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace built_modules {
inline std::string ModulePath(const char* variable, const char* built) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? value : built;
}

inline std::string SfAtsModule() { return ModulePath("SFATS_MODULE", SFATS_BUILT_MODULE); }
inline std::string RecorderModule() { return ModulePath("SFATS_RECORDER_MODULE", SFATS_BUILT_RECORDER_MODULE); }
inline std::string PassThroughModule() {
    return ModulePath("SFATS_PASS_THROUGH_MODULE", SFATS_BUILT_PASS_THROUGH_MODULE);
}
// The plain C module that only copies the handles: the floor of a frame.
inline std::string TrivialModule() { return ModulePath("SFATS_TRIVIAL_MODULE", SFATS_BUILT_TRIVIAL_MODULE); }

// The shipped settings beside the module sources, when there are any.
inline std::vector<std::filesystem::path> ShippedSettings() {
    std::vector<std::filesystem::path> files;
    for (const char* name : {"PluginParameters.txt", "stop_pattern.txt"}) {
        std::filesystem::path file = std::filesystem::path(SFATS_SOURCE_DIR) / "module" / name;
        if (std::filesystem::exists(file)) files.push_back(file);
    }
    return files;
}
}  // namespace built_modules
