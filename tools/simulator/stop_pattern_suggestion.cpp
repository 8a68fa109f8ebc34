/*
 * Computes a stop-pattern table from the braking formula and writes the texts to try it out: the
 * table file, the module's parameters and a sweep. The rows from SuggestTable go into both the
 * table and the sweep, which must be given the same suggestion for the train and frame step to
 * match.
 */
#include "tools/simulator/stop_pattern_suggestion.hpp"

#include <algorithm>
#include <cmath>

#include "tools/simulator/sweep_file.hpp"
#include "tools/simulator/text_format.hpp"

namespace simulator {
namespace {
// Where the beacon of the proof lies; the train starts at 0 m.
constexpr double BeaconLocation = 50;
constexpr double LowestSpeed = 10;  // km/h
}  // namespace

// Needs a RowStep above 0, or the loop never ends, and a Deceleration above 0, by which it
// divides.
std::vector<PatternPoint> SuggestTable(const TableSuggestion& suggestion) {
    std::vector<PatternPoint> rows = {{0, 0}};
    double a = suggestion.Deceleration / 3.6;  // m/s2
    double delay = suggestion.Reaction + suggestion.FrameStepMs / 1000.0;
    // The small allowance keeps the last row when adding up a fractional step lands just above
    // Length.
    for (double distance = suggestion.RowStep; distance <= suggestion.Length + 1e-9; distance += suggestion.RowStep) {
        // The room comes from the row before, the nearest distance this row's speed must cover.
        // With 3.6 km/h/s, a delay of 1 s, a margin of 10 m and rows every 50 m, the 100 m row has
        // 40 m of room: v = sqrt(1 + 80) - 1 = 8 m/s, or 28.8 km/h, written as 28. The 50 m row
        // has none and gets 0.
        double room = rows.back().Distance - suggestion.Margin;
        // v * delay + v^2 / (2 a) = room, for v in m/s.
        double v = room > 0 ? a * (std::sqrt(delay * delay + 2 * room / a) - delay) : 0.0;
        // Rounds down to stay within the room; the allowance keeps a whole speed from losing 1
        // km/h to floating-point error.
        rows.push_back({distance, std::floor(v * 3.6 + 1e-9)});
    }
    return rows;
}

std::string TableText(const TableSuggestion& suggestion, const std::vector<PatternPoint>& rows) {
    std::string text = "; Stop pattern: distance to the stop point (m), allowed speed (km/h).\n";
    text += "; Suggested by sfats-sim suggest-table for an emergency deceleration of " +
            SweepNumber(suggestion.Deceleration) + " km/h/s, a margin of " + SweepNumber(suggestion.Margin) +
            " m, a reaction of " + SweepNumber(suggestion.Reaction) + " s and frames of " +
            std::to_string(suggestion.FrameStepMs) + " ms.\n";
    text += "; A distance between two rows gets the farther row's speed.\n";
    for (const auto& row : rows) text += SweepNumber(row.Distance) + ", " + SweepNumber(row.Speed) + "\n";
    return text;
}

std::string ParametersText(const std::string& tableFile) {
    return "; Settings of the protection module for the suggested table's sweep.\n[SfAts.dll]\n"
           "StStopPatternTablePath = " +
           tableFile + "\n";
}

std::string ProofSweepText(const TableSuggestion& suggestion, const std::vector<PatternPoint>& rows) {
    double top = 0;
    for (const auto& row : rows) top = std::max(top, row.Speed);
    std::string distances;
    // Just beyond each row: where the next row's speed is the furthest from safe.
    for (size_t i = 0; i + 1 < rows.size(); ++i)
        distances += (distances.empty() ? "" : ", ") + SweepNumber(rows[i].Distance + 0.5) + " m";
    double d = suggestion.Deceleration;
    std::string text =
        "# The suggested stop-pattern table against the train it was made for: a train coasts at every\n"
        "# speed past a stop-pattern beacon just beyond each row's distance. A train at or above the pattern\n"
        "# is braked and must stop before the stop point; one let through below it must be one that the\n"
        "# emergency brake can still stop in time.\n"
        "\n[vehicle]\nbrake notches = 8\npower notches = 5\n"
        "\n[train]\nacceleration = 0.6, 1.2, 1.8, 2.4, 3.0\ndeceleration = ";
    // The notches rise in ninths of the emergency deceleration, so the strongest, 8/9 of it, stays
    // below the emergency brake.
    for (int notch = 1; notch <= 8; ++notch) text += (notch > 1 ? ", " : "") + SweepNumber(d * notch / 9.0);
    text += "\nemergency deceleration = " + SweepNumber(d) + "\nresistance = 0\nstart speed = 60 km/h\n";
    // The sweep's signal.distance refers to this label and varies the distance given here.
    text += "\n[line]\nsignal: at " + SweepNumber(BeaconLocation) + " m beacon kind=SpeedLimitBySignal distance=100\n";
    text += "\n[panel]\nat 0 s A4 = on\nat 0 s E4 = on\n";
    text += "\n[driver]\nat 0 s reverser forward\n";
    text += "\n[run]\nstep = " + std::to_string(suggestion.FrameStepMs) + " ms\nend = 60 s\n";
    text +=
        "\n[sweep]\n# A train braked at a beacon too close for its speed is no fault of the table.\n"
        "overrun after braking = reported\nstart speed = " +
        SweepNumber(LowestSpeed) + " km/h to " + SweepNumber(top + 10) +
        " km/h step 1 km/h\nsignal.distance = " + distances + "\n";
    return text;
}
}  // namespace simulator
