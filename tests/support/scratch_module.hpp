#pragma once
// A copy of a built module in a scratch directory of its own, next to its
// parameter files, removed again at the end. The copy is named SfAts.dll on
// every system, so that one parameter file (default section [SfAts.dll])
// serves every build.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

class ScratchModule {
public:
    // The configuration used when no files are given: the parameter file naming
    // a four-point stop-pattern table.
    static constexpr std::string_view DefaultParameters = "[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt\n";
    static constexpr std::string_view DefaultTable = "0,0\n50,25\n100,35\n200,50\n";

    ScratchModule(const std::filesystem::path& module, const std::vector<std::filesystem::path>& files) {
        std::random_device random;
        _directory = std::filesystem::temp_directory_path() / ("sfats-scratch-" + std::to_string(random()));
        std::filesystem::create_directories(_directory);
        std::filesystem::copy_file(module, Path());
        if (files.empty()) {
            Write("PluginParameters.txt", DefaultParameters);
            Write("stop_pattern.txt", DefaultTable);
        }
        for (const auto& file : files) std::filesystem::copy_file(file, _directory / file.filename());
    }
    ~ScratchModule() {
        std::error_code ignored;
        std::filesystem::remove_all(_directory, ignored);
    }
    ScratchModule(const ScratchModule&) = delete;
    ScratchModule& operator=(const ScratchModule&) = delete;

    std::filesystem::path Path() const { return _directory / "SfAts.dll"; }
    const std::filesystem::path& Directory() const { return _directory; }

    void Write(const std::string& name, std::string_view text) const {
        std::ofstream out(_directory / name, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

private:
    std::filesystem::path _directory;
};
