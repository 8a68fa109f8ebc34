#pragma once
// A sweep file: a scenario (same sections, same grammar) and a [sweep] section
// of axes, each a list of values for one setting of the scenario. A point of
// the grid is the scenario text with one value of every axis written into it,
// so that `run` reproduces the point from that text alone.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/simulator/scenario.hpp"
#include "tools/simulator/scenario_error.hpp"

namespace simulator {

struct SweepAxis {
    std::string Name;                            // as [sweep] names it, lower-case: "start speed", "signal.distance"
    std::vector<std::string> Values;             // as written into the scenario: "45 km/h", "300", "never"
    std::vector<std::optional<double>> Numbers;  // the values in s, m or km/h (or plain); none for "never"
    SourceLine Source;
};

// Where a value goes in the scenario text: characters [Begin, End) of a line
// become Before + value + After.
struct SweepTextEdit {
    size_t Line = 0;  // 0-based
    size_t Begin = 0, End = 0;
    std::string Before, After;
    bool WithoutUnit = false;  // the value goes in as a plain number ("distance=300")
};

struct SweepFile {
    std::filesystem::path File;                   // absolute
    std::vector<std::string> Lines;               // the file with the [sweep] section blanked
    Scenario Base;                                // the scenario as written
    std::vector<SweepAxis> Axes;                  // in file order; the first two span the heat map
    std::vector<SweepTextEdit> AxisEdits;         // one per axis, in axis order
    SweepTextEdit ModuleEdit, ConfigurationEdit;  // [run] module and configuration
    // "overrun after braking = failure" (default) or "= reported": whether a
    // train that the protection braked at a beacon too close for its speed fails
    // the point. A train let through that cannot stop in time always does.
    bool OverrunAfterBrakingFails = true;

    size_t PointCount() const;
    // The value index of each axis at a point; the last axis changes fastest.
    std::vector<size_t> Coordinates(size_t point) const;
    // "start speed = 45 km/h, signal.distance = 300"
    std::string PointText(const std::vector<size_t>& coordinates) const;
};

// Throws ScenarioError naming the file and line.
SweepFile LoadSweepFile(const std::filesystem::path& file);
SweepFile ParseSweepFile(std::string_view text, const std::filesystem::path& file);

// The scenario of one point, with the module and the configuration folder as
// absolute paths and a closing comment that names the point.
std::string ExpandPoint(const SweepFile& sweep, size_t point, const std::filesystem::path& module,
                        const std::filesystem::path& configuration);

// The shortest decimal form of a value (rounded to nine decimals).
std::string SweepNumber(double value);
}  // namespace simulator
