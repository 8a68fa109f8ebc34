#pragma once
// A copy of the built module in a temporary directory of its own, next to a
// parameter file and a stop-pattern table, loaded and driven through its
// exports as a host does. The copy is named SfAts.dll on every system, so one
// parameter file (default section [SfAts.dll]) serves the native and the
// Windows build.
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "support/temporary_folder.hpp"
#include "support/test_support.hpp"
#include "host/host_module.hpp"

namespace protection_test {
inline constexpr const char* StopPatternTable = "0,0\n50,25\n100,35\n200,50\n";

// The parameter file of the scenarios: the stop-pattern table and any further lines.
inline std::string ParameterFile(const std::string& extraLines, const std::string& tablePath = "stop_pattern.txt") {
    return "[SfAts.dll]\nStStopPatternTablePath = " + tablePath + "\n" + extraLines;
}

class ModuleDirectory {
public:
    enum class Contents { WithModule, FilesOnly };

    // parameters: the text of PluginParameters.txt, or none for no file at all.
    // WithModule copies the built module (SFATS_MODULE) in; FilesOnly serves
    // in-process tests that point AtsModule at ModulePath.
    explicit ModuleDirectory(const std::optional<std::string>& parameters, const std::string& table = StopPatternTable,
                             Contents contents = Contents::WithModule) {
        if (contents == Contents::WithModule) {
            std::string source = test_support::EnvironmentValue("SFATS_MODULE");
            if (source.empty()) throw std::runtime_error("SFATS_MODULE is not set");
            std::filesystem::copy_file(source, ModulePath());
        }
        if (parameters) Write("PluginParameters.txt", *parameters);
        Write("stop_pattern.txt", table);
    }

    std::filesystem::path ModulePath() const { return _folder.Root() / "SfAts.dll"; }
    const std::filesystem::path& Path() const { return _folder.Root(); }

    void Write(const std::string& name, const std::string& text) const { _folder.Write(name, text); }

private:
    test_support::TemporaryFolder _folder;
};
}  // namespace protection_test
