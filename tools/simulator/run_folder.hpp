#pragma once
// The folder a run works in: the module copied under its own name next to the
// configuration files it reads at Load, and the run's outputs beside them.
//
//   <output>/module/MyAts.dll            the module file given (any platform's)
//   <output>/module/PluginParameters.txt ... every file of the configuration folder
//   <output>/timeline.txt, frames.csv, picture.svg (and picture.png)
//
// The copy keeps the module's name with the extension .dll on every platform
// (MyAts.so runs as MyAts.dll), so that the parameter file's default section
// [MyAts.dll] is the vehicle's, natively and on Windows; the system loader does
// not mind the extension.
#include <filesystem>
#include <string>

namespace simulator {
inline constexpr const char* ModuleCopyName = "SfAts.dll";  // the shipped module's name

// The name a module file runs under: its own, with the extension .dll
// (SfAtsExample.so: SfAtsExample.dll).
std::filesystem::path ModuleCopyNameOf(const std::filesystem::path& moduleFile);

// Empties output (only when an earlier run of the simulator made it, or it is
// empty) and marks it as the simulator's. Throws std::runtime_error naming the folder.
void PrepareOutputFolder(const std::filesystem::path& output);

// PrepareOutputFolder, then copies the configuration folder's files and the
// module file (as copyName, by default ModuleCopyNameOf(moduleFile)) into output/module. The copy leaves out hidden
// entries, scenarios, modules and programs (*.dll, *.so, *.exe), recordings
// (*.sfrec), the file that LogFilePath names and its ".1", and folders of the
// simulator's output. Returns the path of the module copy. Throws
// std::runtime_error naming the folder or file.
std::filesystem::path PrepareRunFolder(const std::filesystem::path& output, const std::filesystem::path& moduleFile,
                                       const std::filesystem::path& configuration,
                                       const std::filesystem::path& copyName = {});

// A path as UTF-8 text.
std::string PathText(const std::filesystem::path& path);
}  // namespace simulator
