#include "tools/simulator/run_folder.hpp"

#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "runtime/ats_plugin_parameters.hpp"
#include "platform/file_system.hpp"
#include "platform/locale.hpp"
#include "platform/program_arguments.hpp"
#include "runtime/ats_log_file.hpp"
#include "base/ats_module.hpp"
#include "tools/simulator/library_scope.hpp"

namespace simulator {
namespace fs = std::filesystem;

namespace {
constexpr const char* MarkerName = ".sfats-sim-output";

bool IsInside(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
        if (p == path.end() || *p != *f) return false;
    return true;
}

// The folder where runs go unless told otherwise; never part of a configuration.
constexpr const char* DefaultOutputName = "sfats-sim-out";

// Files that are no part of a configuration: scenarios and sweeps, modules and programs (the run
// drives its own copy of the module), recordings, and the module's log file.
struct Exclusions {
    fs::path Output;                 // this run's folder, canonical
    std::vector<fs::path> LogFiles;  // canonical

    bool Excludes(const fs::path& file) const {
        std::string extension = platform::FoldCase(PathText(file.extension()));
        for (const char* excluded : {".dll", ".so", ".exe", ".sfrec", ".scenario", ".sweep"})
            if (extension == platform::FoldCase(excluded)) return true;
        fs::path canonical = fs::weakly_canonical(file);
        for (const auto& log : LogFiles)
            if (canonical == log) return true;
        return false;
    }
};

// The file LogFilePath names in the folder's parameter file (the section of
// the module copy's name) and its ".1", as the module resolves the path; none
// when the file does not parse or has no such key.
std::vector<fs::path> LogFilesOf(const fs::path& configuration, const fs::path& copyName) {
    std::optional<std::string> path;
    try {
        ModulePathScope modulePath(configuration / copyName);
        path = AtsPluginParameters().FindParameter(AtsLogFile::PathKey);
        if (path && !path->empty() && !platform::IsPathRooted(*path))
            path = platform::JoinPath(AtsModule::ModuleDirectoryPath(), *path);
        if (path && !path->empty()) path = platform::ResolvePath(*path);
    } catch (const std::exception&) {
        return {};
    }
    if (!path || path->empty()) return {};
    fs::path log = fs::weakly_canonical(platform::PathFromUtf8(*path));
    return {log, fs::path(log).concat(".1")};
}

// Copies the configuration: every file but those excluded and hidden entries,
// in every folder but the simulator's own output (this run's, earlier runs'
// kept in the folder, and the default output folder).
void CopyConfiguration(const fs::path& from, const fs::path& to, const Exclusions& exclusions) {
    for (const auto& entry : fs::directory_iterator(from)) {
        const fs::path& source = entry.path();
        std::string name = PathText(source.filename());
        if (name.empty() || name.front() == '.') continue;
        fs::path canonical = fs::weakly_canonical(source);
        if (IsInside(exclusions.Output, canonical)) continue;
        if (entry.is_directory() && (name == DefaultOutputName || fs::exists(source / MarkerName))) continue;
        if (entry.is_directory()) {
            fs::create_directories(to / source.filename());
            CopyConfiguration(source, to / source.filename(), exclusions);
        } else if (entry.is_regular_file() && !exclusions.Excludes(source)) {
            fs::copy_file(source, to / source.filename(), fs::copy_options::overwrite_existing);
        }
    }
}
}  // namespace

std::string PathText(const fs::path& path) { return platform::Utf8OfPath(path); }

fs::path ModuleCopyNameOf(const fs::path& moduleFile) { return fs::path(moduleFile.stem()).concat(".dll"); }

void PrepareOutputFolder(const fs::path& output) {
    if (fs::exists(output)) {
        if (!fs::is_directory(output)) throw std::runtime_error("The output path is not a folder: " + PathText(output));
        bool empty = fs::directory_iterator(output) == fs::directory_iterator();
        if (!empty && !fs::exists(output / MarkerName))
            throw std::runtime_error("The output folder " + PathText(output) +
                                     " holds files that sfats-sim did not write; choose another folder with --out");
        std::vector<fs::path> earlier;
        for (const auto& entry : fs::directory_iterator(output)) earlier.push_back(entry.path());
        for (const auto& path : earlier) fs::remove_all(path);
    }
    fs::create_directories(output);
    std::ofstream(output / MarkerName) << "Written by sfats-sim; the next run into this folder replaces it.\n";
}

fs::path PrepareRunFolder(const fs::path& output, const fs::path& moduleFile, const fs::path& configuration,
                          const fs::path& givenCopyName) {
    fs::path copyName = givenCopyName.empty() ? ModuleCopyNameOf(moduleFile) : givenCopyName;
    if (!fs::is_regular_file(moduleFile))
        throw std::runtime_error("The module file does not exist: " + PathText(moduleFile));
    if (!fs::is_directory(configuration))
        throw std::runtime_error("The configuration folder does not exist: " + PathText(configuration));
    PrepareOutputFolder(output);
    fs::path moduleFolder = output / "module";
    fs::create_directories(moduleFolder);
    CopyConfiguration(configuration, moduleFolder,
                      Exclusions{fs::weakly_canonical(output), LogFilesOf(configuration, copyName)});
    fs::path copy = moduleFolder / copyName;
    fs::copy_file(moduleFile, copy);
    return copy;
}
}  // namespace simulator
