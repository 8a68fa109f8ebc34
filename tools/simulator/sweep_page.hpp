#pragma once
// The sweep page (sweep.html): one self-contained HTML file with the heat map of
// the first two axes, the summary and every point's values; clicking a cell
// shows its points and opens the report page of a kept point. It takes the
// report pages' style and JSON writer (tools/report) and a script of its own.
#include <string>

#include "tools/simulator/sweep_file.hpp"
#include "tools/simulator/sweep_run.hpp"

namespace simulator {
// The JSON object the page's script draws.
std::string SweepPageData(const SweepFile& sweep, const SweepResult& result, const std::string& summary);
std::string SweepPage(const SweepFile& sweep, const SweepResult& result, const std::string& summary);
}  // namespace simulator
