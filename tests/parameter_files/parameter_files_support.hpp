/*
 * Creates a uniquely named folder, points the module path into it and undoes both on destruction.
 * The module path is shared by the whole process and is cleared afterwards, not restored, so only
 * one such object should be alive at a time.
 */
#pragma once
// A temporary folder that stands for the module's directory while alive.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/ats_module.hpp"

namespace parameter_files_test {
// u8string gives char8_t units in C++20, which a std::string cannot take over directly, so they
// are copied one by one.
inline std::string Utf8(const std::filesystem::path& path) {
    auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

inline std::filesystem::path FromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

class ModuleFolder {
public:
    ModuleFolder() {
        // Tells apart folders made within the same clock tick.
        static std::atomic<int> counter{0};
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        _root = std::filesystem::temp_directory_path() /
                ("sfats-parameter-files-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(_root);
        AtsModule::SetModulePath(Utf8(_root / "SfAts.dll"));
    }
    ~ModuleFolder() {
        AtsModule::SetModulePath(std::nullopt);
        // With an error code remove_all reports a failure without throwing, which would end the
        // program inside a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(_root, ignored);
    }
    // A copy would delete the folder while the other object still uses it.
    ModuleFolder(const ModuleFolder&) = delete;
    ModuleFolder& operator=(const ModuleFolder&) = delete;

    // Writes bytes to name (UTF-8, may hold sub-folders) and returns the full path.
    std::string Write(std::string_view name, std::string_view bytes) const {
        std::filesystem::path path = _root / FromUtf8(name);
        std::filesystem::create_directories(path.parent_path());
        // Binary mode keeps line ends and encoded bytes as given. The unnamed stream closes at the
        // end of this statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return Utf8(path);
    }

    std::string Directory() const { return Utf8(_root); }
    std::filesystem::path Root() const { return _root; }

private:
    std::filesystem::path _root;
};
}  // namespace parameter_files_test
