#pragma once
// A fuzz program's scratch folder: made once in the system's temporary
// directory, removed with all it holds when the program ends.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace fuzz {
inline std::filesystem::path NewScratchFolder(const char* prefix) {
    static std::filesystem::path made;  // one folder a program
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "%s: no scratch folder\n", prefix);
        std::abort();
    }
    made = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(made, ignored);
    });
    return made;
}
}  // namespace fuzz
