#pragma once
// `sfats-sim check` of a recorder folder: one that holds Recorder.txt. The
// file is read as the recorder reads it; the module it names and that
// module's configuration are checked next.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tools/simulator/module_configuration.hpp"

namespace simulator {
struct RecorderFolder {
    std::filesystem::path Folder;
    std::vector<Finding> Findings;                // about Recorder.txt and the module it names
    std::optional<std::filesystem::path> Module;  // the module to check next; none when it cannot be found
    std::string Recording;                        // where the recorder writes, when Recorder.txt could be read
    std::string Encoding;                         // what Recorder.txt is read as

    bool HasErrors() const;
};

// The check of folder's Recorder.txt, or none when the folder holds none.
std::optional<RecorderFolder> CheckRecorderFolder(const std::filesystem::path& folder);

// Its part of the report.
std::string RecorderReport(const RecorderFolder& recorder);
}  // namespace simulator
