#pragma once
// What a run leaves for the user: the timeline (text), every frame (CSV), the
// picture (SVG, and PNG where a converter is installed) and the report page
// (HTML, run_report.hpp).
#include <filesystem>
#include <string>
#include <vector>

#include "tools/simulator/expectations.hpp"
#include "tools/simulator/replay.hpp"
#include "tools/simulator/run_record.hpp"
#include "tools/simulator/text_format.hpp"

namespace simulator {
std::string TimelineText(const RunRecord& run, const std::vector<ExpectationResult>& results);
std::string FramesCsv(const RunRecord& run);
std::string PictureSvg(const RunRecord& run);

struct OutputFiles {
    std::filesystem::path Timeline;
    std::filesystem::path Frames;
    std::filesystem::path Picture;
    std::filesystem::path PicturePng;  // empty when no converter was found
    std::filesystem::path Report;
};

// Writes the files into the run folder (replay: the replay's result, for its
// report page); throws std::runtime_error naming a file it cannot write.
OutputFiles WriteRunOutputs(const RunRecord& run, const std::vector<ExpectationResult>& results,
                            const ReplayResult* replay = nullptr);
}  // namespace simulator
