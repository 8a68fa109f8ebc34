#pragma once
// A stop-pattern table for a train, and a sweep file that proves it.
//
// The module gives a remaining distance between two rows the farther row's
// speed, and measures from the first row (whose distance is the offset). So
// the first row is (0, 0), and row i, which covers the distances just beyond
// row i-1, allows the speed from which the emergency brake stops the train
// within D(i-1) - margin: v^2 = 2 a (D(i-1) - margin), less the way run during
// the reaction time and one frame step before the brake acts, rounded down.
#include <string>
#include <vector>

#include "tools/simulator/stop_pattern_curve.hpp"

namespace simulator {
struct TableSuggestion {
    double Deceleration = 0;  // km/h/s, the emergency brake's
    double Margin = 0;        // m kept before the stop point
    double Reaction = 0;      // s between the check and the brake acting, beside the frame step
    double RowStep = 50;      // m between rows
    double Length = 1000;     // m, the last row's distance
    int FrameStepMs = 50;     // the frame step of the runs
};

// Rows (distance m, speed km/h), distances ascending, the first (0, 0).
std::vector<PatternPoint> SuggestTable(const TableSuggestion& suggestion);

// The table as a file the module reads.
std::string TableText(const TableSuggestion& suggestion, const std::vector<PatternPoint>& rows);

// A sweep over approach speeds and beacon distances just beyond each row,
// with the train the table was made for, that passes only when no train is
// let through that its emergency brake cannot stop in time. Its folder needs
// PluginParameters.txt (ParametersText) and the table as tableFile.
std::string ProofSweepText(const TableSuggestion& suggestion, const std::vector<PatternPoint>& rows);
std::string ParametersText(const std::string& tableFile);
}  // namespace simulator
