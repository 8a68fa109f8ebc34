/*
 * Each class here changes a setting of the library or the process in its constructor and undoes it
 * in its destructor, so the C++ scope decides how long it holds. LogCollector and ModulePathScope
 * go back to an empty receiver and no path, not to what was set before, so an inner scope of the
 * same kind ends the outer one's effect. LogFileRedirection saves three environment variables and
 * puts their old values back, so its scopes can be nested.
 */
#include "tools/simulator/library_scope.hpp"

#include <optional>
#include <string_view>

#include "platform/environment.hpp"
#include "base/ats_debug.hpp"
#include "runtime/ats_log_file.hpp"
#include "base/ats_module.hpp"
#include "tools/simulator/run_folder.hpp"

namespace simulator {
namespace {
const char* LevelName(LogLevelType level) {
    switch (level) {
        case LogLevelType::Information: return "Information";
        case LogLevelType::Warning: return "Warning";
        case LogLevelType::Error: return "Error";
        case LogLevelType::Verbose: return "Verbose";
    }
    return "";
}
}  // namespace

LogCollector::LogCollector(std::vector<std::string>& lines) {
    // The receiver keeps a reference to the caller's vector, which must therefore outlive this
    // collector.
    AtsDebug::SetReceiver([&lines](LogLevelType level, std::string_view text) {
        lines.push_back(std::string(LevelName(level)) + ": " + std::string(text));
    });
}

LogCollector::~LogCollector() { AtsDebug::SetReceiver(AtsDebug::Receiver{}); }

ModulePathScope::ModulePathScope(const std::filesystem::path& moduleFile) {
    AtsModule::SetModulePath(PathText(moduleFile));
}

ModulePathScope::~ModulePathScope() { AtsModule::SetModulePath(std::nullopt); }

// The initializers read the old values before the body overwrites them; an unset variable is kept
// as an empty optional.
LogFileRedirection::LogFileRedirection(const std::filesystem::path& destination,
                                       const std::optional<std::string>& level)
    : _before(platform::EnvironmentValue(AtsLogFile::RedirectVariable)),
      _levelBefore(platform::EnvironmentValue(AtsLogFile::RedirectLevelVariable)),
      _traceBefore(platform::EnvironmentValue(AtsLogFile::TraceVariable)) {
    platform::SetEnvironmentValue(AtsLogFile::RedirectVariable, PathText(destination));
    platform::SetEnvironmentValue(AtsLogFile::RedirectLevelVariable, level);
    platform::SetEnvironmentValue(AtsLogFile::TraceVariable,
                                  destination.empty() ? std::nullopt : std::optional<std::string>("1"));
}

LogFileRedirection::~LogFileRedirection() {
    platform::SetEnvironmentValue(AtsLogFile::RedirectVariable, _before);
    platform::SetEnvironmentValue(AtsLogFile::RedirectLevelVariable, _levelBefore);
    platform::SetEnvironmentValue(AtsLogFile::TraceVariable, _traceBefore);
}
}  // namespace simulator
