#pragma once
// The report page of a run or a replay (report.html): the data of every frame,
// encoded compactly, with the beacons, checks, events and expectations, on the
// pieces of tools/report.
#include <string>
#include <vector>

#include "tools/simulator/expectations.hpp"
#include "tools/simulator/replay.hpp"
#include "tools/simulator/run_record.hpp"

namespace simulator {
// The JSON object the page's view "showRun" draws. Paths are written relative
// to the run folder, so the same run gives the same text on every platform.
std::string RunReportData(const RunRecord& run, const std::vector<ExpectationResult>& results,
                          const ReplayResult* replay);
std::string RunReportPage(const RunRecord& run, const std::vector<ExpectationResult>& results,
                          const ReplayResult* replay);
}  // namespace simulator
