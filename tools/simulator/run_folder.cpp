#include "tools/simulator/run_folder.hpp"

#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/program_arguments.hpp"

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

// Copies the configuration: every file but scenarios, sweeps and hidden entries, in
// every folder but the simulator's own output (this run's, earlier runs' kept
// in the folder, and the default output folder).
void CopyConfiguration(const fs::path& from, const fs::path& to, const fs::path& output) {
    for (const auto& entry : fs::directory_iterator(from)) {
        const fs::path& source = entry.path();
        std::string name = PathText(source.filename());
        if (name.empty() || name.front() == '.') continue;
        fs::path canonical = fs::weakly_canonical(source);
        if (IsInside(output, canonical)) continue;
        if (entry.is_directory() && (name == DefaultOutputName || fs::exists(source / MarkerName))) continue;
        if (entry.is_directory()) {
            fs::create_directories(to / source.filename());
            CopyConfiguration(source, to / source.filename(), output);
        } else if (entry.is_regular_file() && source.extension() != ".scenario" && source.extension() != ".sweep") {
            fs::copy_file(source, to / source.filename(), fs::copy_options::overwrite_existing);
        }
    }
}
}  // namespace

std::string PathText(const fs::path& path) { return platform::Utf8OfPath(path); }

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

fs::path PrepareRunFolder(const fs::path& output, const fs::path& moduleFile, const fs::path& configuration) {
    if (!fs::is_regular_file(moduleFile)) throw std::runtime_error("The module file does not exist: " + PathText(moduleFile));
    if (!fs::is_directory(configuration))
        throw std::runtime_error("The configuration folder does not exist: " + PathText(configuration));
    PrepareOutputFolder(output);
    fs::path moduleFolder = output / "module";
    fs::create_directories(moduleFolder);
    CopyConfiguration(configuration, moduleFolder, fs::weakly_canonical(output));
    fs::path copy = moduleFolder / ModuleCopyName;
    fs::copy_file(moduleFile, copy, fs::copy_options::overwrite_existing);
    return copy;
}
}  // namespace simulator
