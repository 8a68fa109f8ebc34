#pragma once
// Where the module's own file lies. Computed on each read from the path of the
// loaded module; the first read writes two Information lines.
#include <optional>
#include <string>

struct AtsModule {
    static std::string ModulePathWithFileName();
    static std::string ModuleName();
    static std::string ModuleDirectoryPath();

    // Directory of the host's executable, as named by the array index error.
    static std::string HostBaseDirectory();

    // In-process users (tests, tools) may place the module elsewhere: the
    // given path stands for the module file until cleared with nullopt.
    // Either call makes the next read write the two lines again.
    static void SetModulePath(std::optional<std::string> modulePathWithFileName);
};
