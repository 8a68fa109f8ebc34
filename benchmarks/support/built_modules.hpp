#pragma once
// The modules a benchmark loads through the exports: SFATS_MODULE,
// SFATS_PASS_THROUGH_MODULE and SFATS_RECORDER_MODULE in the environment, else
// the ones this build made.
#include <cstdlib>
#include <string>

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
}  // namespace built_modules
