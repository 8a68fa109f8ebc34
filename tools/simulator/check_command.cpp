/*
 * Parses the command line of a check, decides which module file in which folder is meant, and
 * prints one or two reports to the given stream. A folder recognised as a recorder folder is
 * reported first and supplies both the module file name and its folder, unless --module already
 * chose the module. The name then decides whether unread keys can be judged with the registry at
 * hand, so it has to be settled before the configuration is loaded. The exit status joins the
 * recorder's verdict with the module's.
 */
#include "tools/simulator/check_command.hpp"

#include <filesystem>
#include <optional>

#include "platform/file_system.hpp"
#include "platform/program_arguments.hpp"
#include "tools/simulator/configuration_check.hpp"
#include "tools/simulator/recorder_folder_check.hpp"
#include "tools/simulator/run_folder.hpp"

namespace simulator {
namespace fs = std::filesystem;

// Works on the stem, so a folder and the last extension fall away: MyAts.dll, MyAts.so and MyAts
// all give MyAts-check.
std::string CheckerOf(const std::string& moduleName) {
    return PathText(platform::PathFromUtf8(moduleName).stem()) + "-check";
}

namespace {
// Said when --module names a module this checker is not built for: its behaviours
// are not the ones loaded here, so keys that only they read look unread.
std::string OtherModuleNote(const std::string& named, const CheckedModule& module) {
    std::string checker = CheckerOf(named);
    return "Note: " + named + " is not " + module.FileName + ", the module " + module.Checker +
           " is built for: the folder is checked as " + module.FileName +
           " renamed, with its behaviours and their "
           "keys. If " +
           named + " is a module of its own behaviours, check with its own checker, " + checker + " (" + checker +
           ".exe for Windows), which sfats_add_module builds beside it: `" + checker +
           " <module folder>` knows every key its behaviours read.\n\n";
}

// The same module: of the same name, or its build for another system (MyAts.so for MyAts.dll).
bool SameModule(const std::string& fileName, const CheckedModule& module) {
    return platform::FoldCase(PathText(platform::PathFromUtf8(fileName).stem())) ==
           platform::FoldCase(PathText(platform::PathFromUtf8(module.FileName).stem()));
}
}  // namespace

int RunCheckCommand(const std::vector<std::string>& arguments, const CheckedModule& module, std::ostream& out) {
    std::optional<fs::path> folder;
    CheckOptions options;
    options.ModuleFileName = module.FileName;
    bool moduleNamed = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--strict") {
            options.Strict = true;
        } else if (argument == "--verbose") {
            options.Verbose = true;
        } else if (argument == "--module") {
            if (i + 1 >= arguments.size()) throw CheckUsageError("--module needs a value");
            // Keeps the file name alone: with --module build/MyAts.dll the folder checked is still
            // the positional argument. A value ending in a slash leaves an empty name, which is
            // refused below. The ++i steps over the value, so the loop does not take it for the
            // folder.
            options.ModuleFileName = PathText(platform::PathFromUtf8(arguments[++i]).filename());
            moduleNamed = true;
            if (options.ModuleFileName.empty()) throw CheckUsageError("--module needs a file name: " + arguments[i]);
        } else if (!argument.empty() && argument[0] == '-') {
            throw CheckUsageError("unknown option " + argument);
        } else if (folder) {
            throw CheckUsageError("check needs exactly one module folder");
        } else {
            folder = platform::PathFromUtf8(argument);
        }
    }
    if (!folder) throw CheckUsageError("check needs exactly one module folder");
    if (!fs::is_directory(*folder)) throw std::runtime_error("The module folder does not exist: " + PathText(*folder));
    // A recorder folder: Recorder.txt first, then the module it names, in its own folder.
    std::optional<RecorderFolder> recorder = moduleNamed ? std::nullopt : CheckRecorderFolder(*folder);
    bool recorderFails = false;
    fs::path moduleFolder = *folder;
    if (recorder) {
        out << RecorderReport(*recorder);
        // The recorder's findings are judged here but returned only at the end, so the module's
        // report still appears after a bad Recorder.txt.
        recorderFails = recorder->HasErrors() || (options.Strict && !recorder->Findings.empty());
        if (!recorder->Module) {
            out << "Result: the recorder's module cannot be checked\n";
            // Without a module file there is nothing to load, so the status is 1 whatever the
            // recorder's findings say.
            return 1;
        }
        options.ModuleFileName = PathText(recorder->Module->filename());
        moduleFolder = recorder->Module->parent_path();
    }
    // Another module's behaviours are not the ones the check loads.
    options.KnowsTheModulesKeys = SameModule(options.ModuleFileName, module);
    if (!options.KnowsTheModulesKeys) out << OtherModuleNote(options.ModuleFileName, module);
    ModuleConfiguration configuration = CheckModuleFolder(moduleFolder, module.Registry, options);
    out << CheckReport(configuration, options);
    if (recorder && !recorder->Findings.empty())
        out << "        and " << recorder->Findings.size() << " finding" << (recorder->Findings.size() == 1 ? "" : "s")
            << " in Recorder.txt (above)\n";
    // The || binds tighter than the ?:, so either failure gives 1.
    return recorderFails || CheckFails(configuration, options) ? 1 : 0;
}
}  // namespace simulator
