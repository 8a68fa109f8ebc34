/*
 * Turns a finished sweep into text: a CSV table, a short summary and an SVG heat map. These
 * builders only read the SweepFile and the SweepResult and return strings, while WriteSweepOutputs
 * calls them and puts the results on disk along with an HTML page that contains the summary. The
 * two arguments must belong to the same sweep, because a point's Coordinates are indices into the
 * Values of the sweep's axes, in axis order. A point's Stops run parallel to StopNames, and an
 * empty entry means there is no measure for that beacon. A negative stop margin means the train
 * stopped past the stop point.
 */
#include "tools/simulator/sweep_outputs.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "tools/report/report_page.hpp"
#include "tools/simulator/run_folder.hpp"
#include "tools/simulator/sweep_page.hpp"
#include "tools/simulator/text_format.hpp"

namespace simulator {
namespace fs = std::filesystem;

namespace {
// Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside
// it: a "b", c becomes "a ""b"", c". Without this, a failure text with a comma would shift the
// columns after it.
std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// A missing value becomes an empty field, so that it can't be mistaken for a measured 0.0.
std::string Optional(const std::optional<double>& value, int decimals) {
    return value ? Fixed(*value, decimals) : std::string();
}

// Without a default case, a compiler can warn when an outcome is added and not handled here. The
// return after the switch is reached only by a value outside the three cases.
const char* OutcomeText(SweepPoint::Outcome outcome) {
    switch (outcome) {
        case SweepPoint::Outcome::Passed: return "passed";
        case SweepPoint::Outcome::Failed: return "failed";
        case SweepPoint::Outcome::NotRun: return "not run";
    }
    return "";
}

// The separator depends on whether anything has been collected so far, so empty texts at the start
// leave no separator behind: "" and "a" give "a".
std::string Joined(const std::vector<std::string>& texts, const std::string& separator) {
    std::string joined;
    for (const auto& text : texts) joined += (joined.empty() ? "" : separator) + text;
    return joined;
}

// The point with the lowest value of a measure over its stop-pattern beacons.
struct Extreme {
    // Stays null if no measure supplied a value, so callers test it before using the other two
    // fields. Both pointers point into the searched SweepResult and are valid only while its
    // points stay in place.
    const SweepPoint* Point = nullptr;
    const StopPatternMeasure* Measure = nullptr;
    double Value = 0;
};

// The callback picks the number to compare and returns nullopt to leave a measure out. The
// comparison is strict, so the earliest point wins a tie: of 12, -3 and -3 the first -3 is kept.
template <class Value>
Extreme Lowest(const SweepResult& result, Value value) {
    Extreme lowest;
    for (const auto& point : result.Points)
        for (const auto& measure : point.Stops) {
            if (!measure) continue;
            std::optional<double> v = value(*measure);
            if (v && (!lowest.Point || *v < lowest.Value)) lowest = {&point, &*measure, *v};
        }
    return lowest;
}

// Binary mode keeps "\n" as written on every platform. A file that can't be opened leaves the
// stream in a failed state, so the check after writing catches that case as well.
void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream stream(path, std::ios::binary);
    stream << text;
    if (!stream) throw std::runtime_error("Cannot write " + PathText(path));
}
}  // namespace

// The header and the rows are built separately and must keep the same order and number of columns:
// point, one per axis, four for the result, ten per stop beacon, and "kept". Two axes and one
// beacon make 1 + 2 + 4 + 10 + 1 = 18 columns.
std::string SweepCsv(const SweepFile& sweep, const SweepResult& result) {
    std::vector<std::string> header = {"point"};
    for (const auto& axis : sweep.Axes) header.push_back(axis.Name);
    for (const char* column : {"result", "expectations met", "failures", "highest speed km/h"})
        header.push_back(column);
    for (const auto& name : result.StopNames)
        for (const char* column :
             {"stop point m", "allowed km/h", "speed km/h", "braked", "braked at m", "stopped at m", "stop margin m",
              "stop margin from", "safe speed km/h", "pattern margin km/h"})
            header.push_back(name + " " + column);
    header.push_back("kept");
    std::string text;
    for (size_t i = 0; i < header.size(); ++i) text += (i ? "," : "") + CsvField(header[i]);
    text += "\n";
    for (const auto& point : result.Points) {
        // Index counts from 0 but is shown from 1, here and in the summary, so that the two can be
        // matched.
        std::vector<std::string> row = {std::to_string(point.Index + 1)};
        for (size_t a = 0; a < sweep.Axes.size(); ++a) row.push_back(sweep.Axes[a].Values[point.Coordinates[a]]);
        row.push_back(OutcomeText(point.Result));
        bool ran = point.Result != SweepPoint::Outcome::NotRun;
        row.push_back(ran ? std::to_string(point.ExpectationsMet) + " of " + std::to_string(point.Expectations) : "");
        // For a point that did not run, the failures column carries the error instead, while the
        // expectations and the speed stay empty.
        row.push_back(ran ? Joined(point.Failures, "; ") : point.Error);
        row.push_back(ran ? Fixed(point.HighestSpeed, 1) : "");
        // Loops over the beacon names and not over the point's own measures, which may be fewer,
        // so that every row gets its full width.
        for (size_t b = 0; b < result.StopNames.size(); ++b) {
            const auto& measure = b < point.Stops.size() ? point.Stops[b] : std::nullopt;
            if (!measure) {
                // Must match the number of fields pushed below and of the column names in the
                // header; otherwise the columns after this beacon shift.
                for (int c = 0; c < 10; ++c) row.emplace_back();
                continue;
            }
            row.push_back(Fixed(measure->StopPoint, 1));
            row.push_back(Fixed(measure->Allowed, 1));
            row.push_back(Fixed(measure->Speed, 1));
            row.push_back(measure->Braked ? "yes" : "no");
            row.push_back(Optional(measure->BrakedAt, 1));
            row.push_back(Optional(measure->StoppedAt, 1));
            row.push_back(Optional(measure->StopMargin, 1));
            // Tells where the margin comes from: a predicted emergency brake at the beacon, or the
            // stop in the run itself. Without a margin there is no source to name.
            row.push_back(!measure->StopMargin ? "" : measure->Predicted ? "emergency brake at the beacon" : "run");
            row.push_back(Fixed(measure->SafeSpeed, 1));
            row.push_back(Fixed(measure->PatternMargin(), 1));
        }
        // Written relative to the output folder, so the entry still fits when the whole folder is
        // moved. The path is worked out from the text alone, without looking at the disk.
        row.push_back(point.Kept ? PathText(point.Kept->lexically_relative(result.Output)) : "");
        for (size_t i = 0; i < row.size(); ++i) text += (i ? "," : "") + CsvField(row[i]);
        text += "\n";
    }
    return text;
}

// Builds the lines from the counts and from three searches with Lowest. A search that finds no
// measure leaves its line out.
std::string SweepSummary(const SweepFile& sweep, const SweepResult& result) {
    size_t count = result.Points.size();
    std::string text = "Sweep:    " + PathText(sweep.File) + "\n";
    if (!result.Module.empty())
        text += "Module:   " + PathText(result.Module) +
                (result.ModuleOrigin.empty() ? "" : " (" + result.ModuleOrigin + ")") + "\n";
    std::string grid;
    for (const auto& axis : sweep.Axes)
        grid += (grid.empty() ? "" : " x ") + std::to_string(axis.Values.size()) + " " + axis.Name;
    // A duration of zero gives a rate of 0 instead of a division by zero; the worker count below
    // is held to at least 1 for the same reason.
    double rate = result.Seconds > 0 ? count / result.Seconds : 0;
    text += "Points:   " + std::to_string(count) + " (" + grid + ") on " + std::to_string(result.Workers) +
            " workers in " + Fixed(result.Seconds, 1) + " s: " + Fixed(rate, 1) + " points/s, " +
            Fixed(rate / std::max(1u, result.Workers), 1) + " per worker\n";
    size_t failed = result.Count(SweepPoint::Outcome::Failed), notRun = result.Count(SweepPoint::Outcome::NotRun);
    text += "Result:   " + std::to_string(count - failed - notRun) + " passed, " + std::to_string(failed) +
            " failed, " + std::to_string(notRun) + " not run\n";
    // Overruns that fail a point, and those after braking that the sweep only reports.
    bool braked = sweep.OverrunAfterBrakingFails;
    // If overruns after braking count as failures, every stop margin takes part; otherwise only
    // the predicted ones do. The lowest margin is the worst: -12.3 is printed as an overrun of
    // 12.3 m, while 0 or more is reported as the closest stop.
    Extreme overrun = Lowest(
        result, [&](const StopPatternMeasure& m) { return m.Predicted || braked ? m.StopMargin : std::nullopt; });
    if (overrun.Point && overrun.Value < 0)
        text += "Worst overrun: " + Fixed(-overrun.Value, 1) + " m at " + sweep.PointText(overrun.Point->Coordinates) +
                " (point " + std::to_string(overrun.Point->Index + 1) + "): " + overrun.Measure->Failure() + "\n";
    else if (overrun.Point)
        text += "Worst overrun: none; the closest stop " + Fixed(overrun.Value, 1) + " m before the stop point at " +
                sweep.PointText(overrun.Point->Coordinates) + "\n";
    // The complement of the search above: margins that were not predicted, and only when the sweep
    // merely reports them. Otherwise the callback returns nothing and the line is left out.
    Extreme reported = Lowest(
        result, [&](const StopPatternMeasure& m) { return !m.Predicted && !braked ? m.StopMargin : std::nullopt; });
    if (reported.Point && reported.Value < 0)
        text += "Worst overrun after braking (reported, no failure): " + Fixed(-reported.Value, 1) + " m at " +
                sweep.PointText(reported.Point->Coordinates) + "\n";
    // Pattern margins are never optional, so every measure present takes part.
    Extreme margin =
        Lowest(result, [](const StopPatternMeasure& m) { return std::optional<double>(m.PatternMargin()); });
    if (margin.Point)
        text += "Tightest pattern margin: " + Fixed(margin.Value, 1) + " km/h at " +
                sweep.PointText(margin.Point->Coordinates) + " (" + margin.Measure->Name + ": the pattern allows " +
                Fixed(margin.Measure->Allowed, 1) + " km/h " +
                Fixed(margin.Measure->StopPoint - margin.Measure->BeaconLocation, 1) +
                " m before the stop point; the emergency brake stops in time from up to " +
                Fixed(margin.Measure->SafeSpeed, 1) + " km/h)" +
                (margin.Value < 0 ? ": the pattern is too lax there" : "") + "\n";
    size_t shown = 0;
    for (const auto& point : result.Points) {
        if (point.Result == SweepPoint::Outcome::Passed) continue;
        if (shown == 0) text += "Failing points:\n";
        // Ten points are listed and the eleventh is replaced by the count of the rest: with 13
        // that did not pass, ten lines are followed by "and 3 more".
        if (++shown > 10) {
            text += "  ... and " + std::to_string(failed + notRun - 10) + " more (sweep.csv lists them all)\n";
            break;
        }
        // A failed point must have at least one entry in Failures, because front() is not allowed
        // on an empty vector.
        text += "  " + std::to_string(point.Index + 1) + ": " + sweep.PointText(point.Coordinates) + ": " +
                (point.Result == SweepPoint::Outcome::NotRun ? "not run: " + point.Error : point.Failures.front()) +
                "\n";
    }
    return text;
}

// First gathers the points into cells, then draws the cells, the axis labels and the legend. Needs
// at least one axis, and each point needs a coordinate for both drawn axes.
std::string SweepHeatMapSvg(const SweepFile& sweep, const SweepResult& result) {
    const SweepAxis& xAxis = sweep.Axes[0];
    // Lets a sweep with one axis use the same code as a grid with a single row. The row labels and
    // the vertical title are then skipped by the checks for more than one row.
    static const SweepAxis single{"", {""}, {std::nullopt}, {}};
    const SweepAxis& yAxis = sweep.Axes.size() > 1 ? sweep.Axes[1] : single;
    size_t columns = xAxis.Values.size(), rows = yAxis.Values.size();
    // Each cell holds every point with its two values, whatever the further axes are.
    struct Cell {
        size_t Points = 0, Failed = 0, NotRun = 0;
        std::optional<double> StopMargin, PatternMargin;
        const SweepPoint* Worst = nullptr;
    };
    // Stored row by row: the cell of column x and row y is at y * columns + x, both here and when
    // drawing.
    std::vector<Cell> cells(columns * rows);
    for (const auto& point : result.Points) {
        size_t x = point.Coordinates[0], y = sweep.Axes.size() > 1 ? point.Coordinates[1] : 0;
        Cell& cell = cells[y * columns + x];
        ++cell.Points;
        cell.Failed += point.Result == SweepPoint::Outcome::Failed;
        cell.NotRun += point.Result == SweepPoint::Outcome::NotRun;
        // Keeps the first point until one that did not pass replaces it, and then stays there. The
        // tooltip therefore explains the first problem in the cell, not the largest overrun.
        if (!cell.Worst ||
            (point.Result != SweepPoint::Outcome::Passed && cell.Worst->Result == SweepPoint::Outcome::Passed))
            cell.Worst = &point;
        for (const auto& measure : point.Stops) {
            if (!measure) continue;
            if (measure->StopMargin && (!cell.StopMargin || *measure->StopMargin < *cell.StopMargin))
                cell.StopMargin = measure->StopMargin;
            if (!cell.PatternMargin || measure->PatternMargin() < *cell.PatternMargin)
                cell.PatternMargin = measure->PatternMargin();
        }
    }
    // Cells shrink to fit about 860 by 520 pixels but stay within limits: 20 columns are 43 wide,
    // while 200 columns would be 4.3 and are held at 6, so the picture grows wider instead.
    double cellWidth = std::clamp(860.0 / static_cast<double>(columns), 6.0, 60.0);
    double cellHeight = std::clamp(520.0 / static_cast<double>(rows), 6.0, 28.0);
    double left = 130, top = 70;
    double width = left + cellWidth * columns + 30, height = top + cellHeight * rows + 120;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Fixed(width, 0) + "\" height=\"" +
                      Fixed(height, 0) + "\" font-family=\"sans-serif\" font-size=\"11\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    size_t failed = result.Count(SweepPoint::Outcome::Failed), notRun = result.Count(SweepPoint::Outcome::NotRun);
    svg += "<text x=\"" + Fixed(left, 0) + "\" y=\"22\" font-size=\"15\" font-weight=\"bold\">SfAts sweep: " +
           report::EscapeMarkup(PathText(sweep.File.filename())) + "</text>\n";
    svg += "<text x=\"" + Fixed(left, 0) + "\" y=\"40\">" + std::to_string(result.Points.size()) + " points, " +
           std::to_string(failed) + " failed, " + std::to_string(notRun) +
           " not run. Cell: the closest stop to the stop point in m (negative: overrun)" +
           (sweep.Axes.size() > 2 ? ", the worst over the further axes" : "") + "</text>\n";
    for (size_t y = 0; y < rows; ++y) {
        // The first value at the bottom.
        double cy = top + cellHeight * static_cast<double>(rows - 1 - y);
        // Low rows are labelled at intervals so that the texts don't overlap: at a height of 6.5,
        // ceil(11 / 6.5) = 2 labels every second row.
        if (rows > 1 && (cellHeight >= 11 || y % static_cast<size_t>(std::ceil(11 / cellHeight)) == 0))
            svg += "<text x=\"" + Fixed(left - 6, 1) + "\" y=\"" + Fixed(cy + cellHeight / 2 + 4, 1) +
                   "\" text-anchor=\"end\">" + report::EscapeMarkup(yAxis.Values[y]) + "</text>\n";
        for (size_t x = 0; x < columns; ++x) {
            const Cell& cell = cells[y * columns + x];
            double cx = left + cellWidth * static_cast<double>(x);
            std::string fill = "#bdbdbd";  // not run
            // Grey remains only if no point of the cell ran. One point that ran is enough to give
            // the cell a colour.
            if (cell.Points > cell.NotRun) {
                if (cell.Failed > 0) {
                    // The red darkens with the overrun up to 100 m: 50 m gives depth 0.5, shade
                    // 140 and rgb(220,46,46). A failure without an overrun gets a fixed depth of
                    // 0.3.
                    double depth =
                        cell.StopMargin && *cell.StopMargin < 0 ? std::min(1.0, -*cell.StopMargin / 100.0) : 0.3;
                    int shade = static_cast<int>(200 - 120 * depth);
                    fill = "rgb(220," + std::to_string(shade / 3) + "," + std::to_string(shade / 3) + ")";
                } else {
                    // The green gets stronger with the distance left, up to 300 m: 150 m gives
                    // room 0.5, shade 175 and rgb(75,190,75). A cell without a stop margin is
                    // drawn in the strongest green.
                    double room = cell.StopMargin ? std::min(1.0, *cell.StopMargin / 300.0) : 1.0;
                    int shade = static_cast<int>(120 + 110 * room);
                    fill = "rgb(" + std::to_string(250 - shade) + ",190," + std::to_string(250 - shade) + ")";
                }
            }
            std::string tip = (sweep.Axes.empty() ? "" : xAxis.Name + " = " + xAxis.Values[x]) +
                              (sweep.Axes.size() > 1 ? ", " + yAxis.Name + " = " + yAxis.Values[y] : "") + ": " +
                              std::to_string(cell.Points - cell.Failed - cell.NotRun) + " passed, " +
                              std::to_string(cell.Failed) + " failed, " + std::to_string(cell.NotRun) + " not run";
            if (cell.StopMargin) tip += "; closest stop " + Fixed(*cell.StopMargin, 1) + " m before the stop point";
            if (cell.PatternMargin) tip += "; pattern margin " + Fixed(*cell.PatternMargin, 1) + " km/h";
            if (cell.Worst && cell.Worst->Result == SweepPoint::Outcome::Failed)
                tip += "; " + cell.Worst->Failures.front();
            if (cell.Worst && cell.Worst->Result == SweepPoint::Outcome::NotRun)
                tip += "; not run: " + cell.Worst->Error;
            // The tooltip holds axis values and failure texts, so it is escaped as a whole; a "<"
            // in it would otherwise break the SVG.
            svg += "<rect x=\"" + Fixed(cx, 1) + "\" y=\"" + Fixed(cy, 1) + "\" width=\"" + Fixed(cellWidth, 1) +
                   "\" height=\"" + Fixed(cellHeight, 1) + "\" fill=\"" + fill +
                   "\" stroke=\"white\" stroke-width=\"0.5\"><title>" + report::EscapeMarkup(tip) + "</title></rect>\n";
            // The number is drawn only where it fits, which means up to 28 columns and 43 rows. It
            // ignores the pointer so that hovering over it still shows the tooltip of the
            // rectangle below.
            if (cellWidth >= 30 && cellHeight >= 12 && cell.StopMargin)
                svg += "<text x=\"" + Fixed(cx + cellWidth / 2, 1) + "\" y=\"" + Fixed(cy + cellHeight / 2 + 3.5, 1) +
                       "\" text-anchor=\"middle\" font-size=\"9\" pointer-events=\"none\">" +
                       Fixed(*cell.StopMargin, 0) + "</text>\n";
        }
    }
    double bottom = top + cellHeight * rows;
    // Leaves at least 40 pixels between labels: cells 6 wide are labelled every 7th column. Widths
    // are at most 60, so the step is at least 1 and the loop moves on.
    size_t every = static_cast<size_t>(std::ceil(40 / cellWidth));
    for (size_t x = 0; x < columns; x += every)
        svg += "<text x=\"" + Fixed(left + cellWidth * (x + 0.5), 1) + "\" y=\"" + Fixed(bottom + 14, 1) +
               "\" text-anchor=\"middle\">" + report::EscapeMarkup(xAxis.Values[x]) + "</text>\n";
    svg += "<text x=\"" + Fixed(left + cellWidth * columns / 2, 1) + "\" y=\"" + Fixed(bottom + 32, 1) +
           "\" text-anchor=\"middle\" font-weight=\"bold\">" + report::EscapeMarkup(xAxis.Name) + "</text>\n";
    if (rows > 1)
        svg += "<text transform=\"translate(18," + Fixed(top + cellHeight * rows / 2, 1) +
               ") rotate(-90)\" text-anchor=\"middle\" font-weight=\"bold\">" + report::EscapeMarkup(yAxis.Name) +
               "</text>\n";
    // Legend.
    double ly = bottom + 52;
    // The two greens are the ends of the shade formula above, 250 - 230 = 20 and 250 - 120 = 130.
    // They are written out here, so a change to the formula has to be repeated in this table.
    const std::pair<const char*, const char*> legend[] = {{"rgb(20,190,20)", "passed, stops well before"},
                                                          {"rgb(130,190,130)", "passed, close to the stop point"},
                                                          {"rgb(220,27,27)", "failed"},
                                                          {"#bdbdbd", "not run"}};
    double lx = left;
    for (const auto& [colour, label] : legend) {
        svg += "<rect x=\"" + Fixed(lx, 1) + "\" y=\"" + Fixed(ly, 1) + "\" width=\"12\" height=\"12\" fill=\"" +
               colour + "\"/><text x=\"" + Fixed(lx + 16, 1) + "\" y=\"" + Fixed(ly + 10, 1) + "\">" + label +
               "</text>\n";
        lx += 200;
    }
    svg += "</svg>\n";
    return svg;
}

// The output folder must already exist, because opening a file does not create it. Each text is
// complete before its file is opened, and a failure stops the sequence, leaving the files written
// before it in place.
SweepOutputFiles WriteSweepOutputs(const SweepFile& sweep, const SweepResult& result) {
    SweepOutputFiles files{result.Output / "sweep.csv", result.Output / "heatmap.svg", result.Output / "sweep.html"};
    WriteText(files.Csv, SweepCsv(sweep, result));
    WriteText(files.HeatMap, SweepHeatMapSvg(sweep, result));
    WriteText(files.Page, SweepPage(sweep, result, SweepSummary(sweep, result)));
    return files;
}
}  // namespace simulator
