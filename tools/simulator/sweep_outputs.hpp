#pragma once
// What a sweep leaves for the user: one CSV row per point, a summary for the
// terminal and a heat map of the first two axes (SVG).
#include <filesystem>
#include <string>

#include "tools/simulator/sweep_file.hpp"
#include "tools/simulator/sweep_run.hpp"

namespace simulator {
std::string SweepCsv(const SweepFile& sweep, const SweepResult& result);
std::string SweepSummary(const SweepFile& sweep, const SweepResult& result);
std::string SweepHeatMapSvg(const SweepFile& sweep, const SweepResult& result);

struct SweepOutputFiles {
    std::filesystem::path Csv;
    std::filesystem::path HeatMap;
    std::filesystem::path Page;
};
// Writes sweep.csv, heatmap.svg and sweep.html (sweep_page.hpp) into the sweep's folder; throws
// std::runtime_error naming a file it cannot write.
SweepOutputFiles WriteSweepOutputs(const SweepFile& sweep, const SweepResult& result);
}  // namespace simulator
