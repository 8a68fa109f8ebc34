// The picture of a run: speed over distance with the beacons and the stop
// patterns checked, the lamps, bell, chime and brakes along the distance, and
// the same over time (which shows what happens while the train stands).
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "tools/report/report_page.hpp"
#include "tools/simulator/run_folder.hpp"
#include "tools/simulator/run_outputs.hpp"

namespace simulator {
namespace {
// Sizes are in pixels of the drawing. The plots and strips share one horizontal span, 1100 - 110 -
// 30 = 960 pixels wide, so a position stands at the same x in a plot and in the strips below it.
// The left margin holds the strip labels and the speed scale.
constexpr double Width = 1100;
constexpr double Left = 110;
constexpr double Right = 30;
constexpr double PlotWidth = Width - Left - Right;
constexpr double StripHeight = 12;
constexpr double StripGap = 5;
constexpr size_t TitleLineLength = 150;
// Draw reserves this many rows above each plot and Beacons fills them, so both must go on using
// the same constant.
constexpr int LabelRows = 3;
constexpr double LabelRowHeight = 12;
// Text is not measured here, so the label widths are estimates: a label of 20 characters counts as
// 108 pixels.
constexpr double LabelCharWidth = 5.4;  // of the 9-pixel font

std::string Number(double value) { return Fixed(value, 1); }

// A round step that gives about target ticks over range.
double NiceStep(double range, int target) {
    // Covers an axis without extent, for which the logarithm below would have no finite value.
    if (range <= 0) return 1;
    // With range 960 and target 10, raw is 96 and magnitude 10; the factors give 10, 20, 50 and
    // 100, and 100 is the first that is not below 96.
    double raw = range / target;
    double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (raw <= factor * magnitude) return factor * magnitude;
    // Reached when no comparison above held, as with a range that is not a number. The result is
    // then not a number either, and GridValues answers that with an empty list.
    return 10 * magnitude;
}

// The multiples of step from min to max, each once: far from zero, where
// adding step no longer changes a double, neighbours that coincide are left out.
// None when a bound or the step is not a finite number.
std::vector<double> GridValues(double min, double max, double step) {
    std::vector<double> values;
    if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(step) || step <= 0) return values;
    // The small addition keeps a last multiple that rounding puts just below max: 0.3 / 0.1 gives
    // 2.9999999999999996, which floor alone would turn into 2 instead of 3.
    double first = std::ceil(min / step), last = std::floor((max + 1e-9) / step);
    // Each value is k times step rather than a running sum, so rounding errors do not build up
    // along the axis. The size limit bounds the output when the step is tiny against the range.
    for (double k = first; k <= last && values.size() < 1000; ++k) {
        double v = k * step;
        // Also removes the sign of a negative zero, which ceil returns for a quotient such as -0.3
        // and which could show up in a tick label.
        if (std::abs(v) < step * 1e-6) v = 0;
        if (values.empty() || v > values.back()) values.push_back(v);
        if (k + 1 == k) break;  // k itself no longer moves
    }
    return values;
}

// A linear map from data to pixels. From may be greater than To: the speed axes pass the bottom
// edge as From, because y grows downwards in SVG. With data 0 to 100 and pixels 400 to 100, a
// value of 25 maps to 325. Max must differ from Min, since Map divides by their difference, and
// values outside the range are not clamped.
struct Axis {
    double Min = 0, Max = 1;  // data range
    double From = 0, To = 1;  // pixel range
    double Map(double value) const { return From + (value - Min) / (Max - Min) * (To - From); }
};

// One row of bars below a plot. Neighbouring frames with exactly equal Level are merged into one
// bar, so Level should return steps rather than a continuously changing quantity. A null Value
// leaves the bars without text.
struct Strip {
    std::string Label;
    std::string Colour;
    std::function<double(const FrameRecord&)> Level;             // 0 off, up to 1 fully on
    std::function<int32_t(const FrameRecord&)> Value = nullptr;  // written on each bar that has room (notches)
};

// Splits text at blanks into lines of at most width characters (a longer word stands alone).
std::vector<std::string> Wrapped(const std::string& text, size_t width) {
    std::vector<std::string> lines;
    std::string line;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        if (word.empty()) continue;
        // The extra 1 is the blank before the word. With width 10, a line of 4 and a word of 6
        // make 11, so the word starts a new line. Lengths are bytes, so a UTF-8 character outside
        // ASCII counts more than once.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(line);
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Builds the SVG text piece by piece. It keeps only a reference to the run, which must outlive it.
// In SVG later elements cover earlier ones, so the order of the calls in Draw decides what stays
// visible.
class Picture {
public:
    explicit Picture(const RunRecord& run) : _run(run) {}

    // Works down the page with a running y and wraps the body at the end, because the height is
    // known only once the legend has been laid out.
    std::string Draw() {
        const auto& frames = _run.Frames;
        std::string body;
        body += Text(Left, 22, "SfAts simulator: " + PathText(_run.ScenarioFile.filename()), 15, "start", "bold");
        double titleY = 40;
        for (const auto& line : Wrapped(_run.Title, TitleLineLength)) {
            body += Text(Left, titleY, line, 11, "start");
            titleY += 14;
        }
        // The axes below need at least one frame: DistanceAxis reads the first and the time axis
        // the last. Without frames the picture consists of the heading and title alone.
        if (frames.empty()) return Finish(body, titleY + 40);
        // Room for the rows of beacon labels above each plot.
        double top = titleY + LabelRows * LabelRowHeight + 4;

        // Speed over distance.
        Axis x = DistanceAxis();
        // The bottom edge comes first, so zero lies at the foot of a plot 300 pixels high.
        Axis speed{0, SpeedMaximum(), top + 300, top};
        body += Frame(x, speed, "location (m)", "speed (km/h)");
        body += Beacons(
            x, speed, [](const BeaconPass& b) { return b.Location; },
            [](const BeaconPass& b) { return Fixed(b.Location, 0) + " m"; });
        body += Checks(x, speed);
        body += Polyline(
            frames, [](const FrameRecord& f) { return f.Location; },
            [](const FrameRecord& f) { return std::abs(f.Speed); }, x, speed, "#1f5fbf", 1.8);
        // Drawn after the speed curve so that the mark lies on top of it.
        if (_run.FirstDifference) body += DifferenceMark(x, speed, _run.FirstDifference->Location);
        // Frame writes its axis label 30 pixels below the plot; 40 puts the strips beneath that.
        double y = top + 300 + 40;
        body += Strips(
            y, x, [](const FrameRecord& f) { return f.Location; }, "along the distance");
        y += StripBlockHeight() + 60 + LabelRows * LabelRowHeight;

        // The same over time.
        Axis time{0, std::max(frames.back().Seconds(), 0.001), Left, Left + PlotWidth};
        // Takes over the maximum of the first plot, so the same speed has the same scale label in
        // both, though this plot is only 160 pixels high.
        Axis speedOverTime{0, speed.Max, y + 160, y};
        body += Frame(time, speedOverTime, "time (s)", "speed (km/h)");
        body += Beacons(
            time, speedOverTime, [](const BeaconPass& b) { return b.TimeMs / 1000.0; },
            [](const BeaconPass& b) { return Fixed(b.TimeMs / 1000.0, 1) + " s"; });
        body += Polyline(
            frames, [](const FrameRecord& f) { return f.Seconds(); },
            [](const FrameRecord& f) { return std::abs(f.Speed); }, time, speedOverTime, "#1f5fbf", 1.5);
        if (_run.FirstDifference) body += DifferenceMark(time, speedOverTime, _run.FirstDifference->TimeMs / 1000.0);
        y += 160 + 40;
        body += Strips(
            y, time, [](const FrameRecord& f) { return f.Seconds(); }, "over time");
        y += StripBlockHeight() + 20;
        body += Legend(y);  // moves y to its last row
        return Finish(body, y + 30);
    }

private:
    // Both the drawing and the height calculation take their rows from here, so a row added to
    // this list moves everything below it without further changes.
    std::vector<Strip> StripRows() const {
        // One step beyond the highest brake notch counts as full: with 7 notches the divisor is 8,
        // and notch 4 gives level 0.5.
        double emergency = _run.Vehicle.BrakeNotches + 1;
        // At least 1, so that a vehicle without power notches causes no division by zero.
        double powerNotches = std::max(1, _run.Vehicle.PowerNotches);
        return {
            {"S key held", "#444", [](const FrameRecord& f) { return (f.KeysDown & 1u) != 0 ? 1.0 : 0.0; }},
            {"white lamp", "#b8b8b8", [](const FrameRecord& f) { return f.WhiteLamp != 0 ? 1.0 : 0.0; }},
            {"red lamp", "#d62728", [](const FrameRecord& f) { return f.RedLamp != 0 ? 1.0 : 0.0; }},
            {"bell", "#ff7f0e", [](const FrameRecord& f) { return f.BellOn ? 1.0 : 0.0; }},
            {"chime", "#9467bd", [](const FrameRecord& f) { return f.ChimeOn ? 1.0 : 0.0; }},
            {"emergency brake", "#8c1010", [](const FrameRecord& f) { return f.EmergencyBrake ? 1.0 : 0.0; }},
            {"brake notch", "#2ca02c",
             [emergency](const FrameRecord& f) { return std::clamp(f.Returned.Brake / emergency, 0.0, 1.0); },
             [](const FrameRecord& f) { return f.Returned.Brake; }},
            {"power notch", "#17becf",
             [powerNotches](const FrameRecord& f) { return std::clamp(f.Returned.Power / powerNotches, 0.0, 1.0); },
             [](const FrameRecord& f) { return f.Returned.Power; }},
        };
    }

    // Must match the distance Strips moves down per row: 8 rows of 12 + 5 pixels make 136.
    double StripBlockHeight() const { return StripRows().size() * (StripHeight + StripGap); }

    // The caller supplies the position along the axis, which lets the same code draw the rows over
    // distance and over time.
    std::string Strips(double top, const Axis& x, const std::function<double(const FrameRecord&)>& position,
                       const std::string& caption) {
        std::string out = Text(Left, top - 8, "lamps, sounds and handles " + caption, 11, "start", "bold");
        const auto& frames = _run.Frames;
        double y = top;
        for (const auto& strip : StripRows()) {
            out += Text(Left - 6, y + StripHeight - 2, strip.Label, 10, "end");
            out += "<rect x=\"" + Number(Left) + "\" y=\"" + Number(y) + "\" width=\"" + Number(PlotWidth) +
                   "\" height=\"" + Number(StripHeight) + "\" fill=\"#f4f4f4\"/>\n";
            // One bar per run of frames with the same level; a frame reaches to the next one.
            for (size_t i = 0; i < frames.size();) {
                // Starts a run at frame i; end becomes the first frame with another level, or the
                // number of frames.
                double level = strip.Level(frames[i]);
                size_t end = i + 1;
                while (end < frames.size() && strip.Level(frames[end]) == level) ++end;
                if (level > 0) {
                    // The lowest and highest positions are searched for, as the location can fall
                    // again when the train rolls back. The frame at end is included, so the bar
                    // reaches to where the level changes.
                    double low = position(frames[i]), high = low;
                    for (size_t k = i; k <= std::min(end, frames.size() - 1); ++k) {
                        low = std::min(low, position(frames[k]));
                        high = std::max(high, position(frames[k]));
                    }
                    // At least one pixel wide: while the train stands, its location does not
                    // change and the bar would otherwise vanish from the distance strips.
                    double x0 = x.Map(low), x1 = std::max(x.Map(high), x0 + 1.0);
                    // Partial levels show as paler bars: level 0.2 gives an opacity of 0.40 and
                    // level 1 gives 1.00, so even the lowest notch stands out from the grey
                    // background.
                    out += "<rect x=\"" + Number(x0) + "\" y=\"" + Number(y) + "\" width=\"" + Number(x1 - x0) +
                           "\" height=\"" + Number(StripHeight) + "\" fill=\"" + strip.Colour + "\" fill-opacity=\"" +
                           Fixed(0.25 + 0.75 * level, 2) + "\"/>\n";
                    if (strip.Value && x1 - x0 >= 14)
                        out += Text((x0 + x1) / 2, y + StripHeight - 2.5, std::to_string(strip.Value(frames[i])), 9,
                                    "middle");
                }
                i = end;
            }
            y += StripHeight + StripGap;
        }
        return out;
    }

    // Needs at least one frame. Beacons and stop points widen the range beyond the part travelled,
    // so a stop point ahead of the train's last position stays in the picture.
    Axis DistanceAxis() const {
        double low = _run.Frames.front().Location, high = low;
        for (const auto& f : _run.Frames) {
            low = std::min(low, f.Location);
            high = std::max(high, f.Location);
        }
        for (const auto& beacon : _run.Beacons) {
            low = std::min(low, beacon.Location);
            high = std::max(high, beacon.Location);
        }
        for (const auto& check : _run.Checks)
            if (check.Type == SpeedCheck::Kind::StopPattern) high = std::max(high, check.StopPoint);
        // Keeps the axis from having no extent. A train standing at 500 m gets 500 to 510, and
        // with the margin of 0.3 the axis runs from 499.7 to 510.3.
        if (high - low < 10) high = low + 10;
        double margin = (high - low) * 0.03;
        return Axis{low - margin, high + margin, Left, Left + PlotWidth};
    }

    // Leaves about 15 percent of headroom and rounds up to a whole grid step. A top speed of 100
    // gives 115, a step of 20 and a maximum of 120. The starting value of 10 keeps the axis usable
    // for a train that never moves.
    double SpeedMaximum() const {
        double top = 10;
        for (const auto& f : _run.Frames) top = std::max(top, std::abs(f.Speed));
        for (const auto& check : _run.Checks) top = std::max(top, std::max(check.Limit, check.Speed));
        double step = NiceStep(top * 1.15, 6);
        return std::ceil(top * 1.15 / step) * step;
    }

    // Its white rectangle is filled, so it has to come before the curves and marks of the same
    // plot. The height is y.From - y.To because the y axis runs from bottom to top.
    std::string Frame(const Axis& x, const Axis& y, const std::string& xLabel, const std::string& yLabel) {
        std::string out = "<rect x=\"" + Number(x.From) + "\" y=\"" + Number(y.To) + "\" width=\"" +
                          Number(x.To - x.From) + "\" height=\"" + Number(y.From - y.To) +
                          "\" fill=\"white\" stroke=\"#444\"/>\n";
        double xStep = NiceStep(x.Max - x.Min, 10);
        for (double v : GridValues(x.Min, x.Max, xStep)) {
            double px = x.Map(v);
            out += Line(px, y.From, px, y.To, "#e4e4e4", 0.6);
            // Steps below 1 occur on short runs and need a decimal: a span of 4 seconds has a step
            // of 0.5.
            out += Text(px, y.From + 14, Fixed(v, xStep < 1 ? 1 : 0), 10, "middle");
        }
        double yStep = NiceStep(y.Max - y.Min, 6);
        for (double v : GridValues(y.Min, y.Max, yStep)) {
            double py = y.Map(v);
            out += Line(x.From, py, x.To, py, "#e4e4e4", 0.6);
            out += Text(x.From - 6, py + 3, Fixed(v, 0), 10, "end");
        }
        out += Text((x.From + x.To) / 2, y.From + 30, xLabel, 11, "middle");
        // The centre of rotation is the text's own position, so the label turns in place instead
        // of swinging around the drawing's origin.
        out += "<text x=\"" + Number(x.From - 45) + "\" y=\"" + Number((y.From + y.To) / 2) +
               "\" font-size=\"11\" text-anchor=\"middle\" transform=\"rotate(-90 " + Number(x.From - 45) + " " +
               Number((y.From + y.To) / 2) + ")\">" + report::EscapeMarkup(yLabel) + "</text>\n";
        return out;
    }

    // A dashed line per beacon, labelled above the plot with its kinds and where
    // (or when) it was passed; labels that would overlap go to the next row.
    std::string Beacons(const Axis& x, const Axis& y, double (*position)(const BeaconPass&),
                        std::string (*where)(const BeaconPass&)) {
        std::string out;
        // The right end of the last label in each row; the very low start value marks all rows as
        // free.
        std::vector<double> rowEnds(LabelRows, -1e9);
        for (const auto& beacon : _run.Beacons) {
            double px = x.Map(position(beacon));
            std::string label =
                (beacon.KindNames.empty() ? "type " + std::to_string(beacon.Data.Type) : beacon.KindNames) + " " +
                where(beacon);
            out += Line(px, y.From, px, y.To, "#555", 1.0, "4,3");
            double width = label.size() * LabelCharWidth;
            // A label that would run past the picture's right edge ends at its beacon instead.
            bool leftward = px + 2 + width > Width - 2;
            double start = leftward ? px - 2 - width : px + 2;
            // Takes the highest row whose last label ends at least 4 pixels before this one. When
            // none has room the last row is used regardless.
            size_t row = 0;
            while (row + 1 < rowEnds.size() && rowEnds[row] > start - 4) ++row;
            rowEnds[row] = start + width;
            // Row 0 is the highest, 28 pixels above the plot, and row 2 the lowest, 4 pixels above
            // it. The thin line drawn next leads from the label down to the plot.
            double py = y.To - 4 - (LabelRows - 1 - row) * LabelRowHeight;
            out += Line(px, py + 2, px, y.To, "#bbb", 0.6);
            out += "<text x=\"" + Number(leftward ? px - 2 : px + 2) + "\" y=\"" + Number(py) +
                   "\" font-size=\"9\" fill=\"#333\"" + (leftward ? " text-anchor=\"end\"" : "") + ">" +
                   report::EscapeMarkup(label) + "</text>\n";
        }
        return out;
    }

    // A replay's first difference from the recording: a line through the plot, labelled at its foot.
    std::string DifferenceMark(const Axis& x, const Axis& y, double position) {
        double px = x.Map(position);
        // Reads the difference without testing for it; Draw calls this only when the run has one.
        std::string label = "first difference: " + _run.FirstDifference->Text;
        bool leftward = px + 4 + label.size() * LabelCharWidth > Width - 2;
        return Line(px, y.From, px, y.To, "#c0007a", 1.6, "6,2") + "<text x=\"" + Number(leftward ? px - 4 : px + 4) +
               "\" y=\"" + Number(y.From - 6) + "\" font-size=\"9\" fill=\"#c0007a\" text-anchor=\"" +
               (leftward ? "end" : "start") + "\">" + report::EscapeMarkup(label) + "</text>\n";
    }

    std::string Checks(const Axis& x, const Axis& y) {
        std::string out;
        for (const auto& check : _run.Checks) {
            if (check.Type == SpeedCheck::Kind::StopPattern) {
                // The pattern matters until the train stands or passes the stop point.
                double until = check.StopPoint;
                // Takes the first standing frame at or beyond the check. With a stop point at 500
                // m, a train that stands at 480 m ends the curve there, while one that stands at
                // 520 m leaves it at 500.
                for (const auto& frame : _run.Frames)
                    if (frame.Location >= check.Location && frame.Speed == 0) {
                        until = std::min(until, frame.Location);
                        break;
                    }
                std::string points;
                // The curve's distances are locations on the track, on the same axis as the
                // frames. Speeds above the plot are held at its upper edge.
                for (const auto& point : check.Curve)
                    if (point.Distance <= until + 1e-9)
                        points +=
                            Number(x.Map(point.Distance)) + "," + Number(y.Map(std::min(point.Speed, y.Max))) + " ";
                out += "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"#e08a00\" stroke-width=\"1.6\"/>\n";
                double stop = x.Map(check.StopPoint);
                out += Line(stop, y.From, stop, y.To, "#e08a00", 1.0, "2,2");
                out += Text(stop - 3, y.From - 4, "stop point", 9, "end");
            } else {
                double px = x.Map(check.Location);
                double py = y.Map(check.Limit);
                out += Line(px - 18, py, px + 18, py, "#e08a00", 2.0);
                out += Text(px + 20, py + 3, Fixed(check.Limit, 0) + " km/h", 9, "start");
            }
            double px = x.Map(check.Location);
            // The filled dot is the allowed speed and the ring below the speed driven, so their
            // vertical distance shows how much was left.
            out += "<circle cx=\"" + Number(px) + "\" cy=\"" + Number(y.Map(std::min(check.Limit, y.Max))) +
                   "\" r=\"3.5\" fill=\"#e08a00\"/>\n";
            std::string colour = check.Reached ? "#d62728" : "#2ca02c";
            out += "<circle cx=\"" + Number(px) + "\" cy=\"" + Number(y.Map(check.Speed)) +
                   "\" r=\"4\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"2\"/>\n";
        }
        return out;
    }

    // Items that would pass the right edge go to the next row.
    std::string Legend(double& y) {
        // The lambda changes both x and y by reference, which is how Draw learns the last row and
        // sizes the picture. The test x > Left keeps an item too wide for any row from leaving an
        // empty row behind.
        std::string out;
        double x = Left;
        auto item = [&](const std::string& colour, const std::string& text) {
            if (x > Left && x + 27 + text.size() * 5.6 > Width - 4) {
                x = Left;
                y += 16;
            }
            out += Line(x, y, x + 22, y, colour, 2.5);
            out += Text(x + 27, y + 4, text, 10, "start");
            x += 40 + text.size() * 5.6;
        };
        item("#1f5fbf", "speed");
        item("#e08a00", "allowed speed of a stop pattern / limit of a speed check");
        item("#d62728", "speed at a check: limit reached");
        item("#2ca02c", "speed at a check: below the limit");
        item("#555", "beacon");
        if (_run.FirstDifference) item("#c0007a", "first difference from the recording");
        return out;
    }

    // One point per frame in recorded order, so a train that rolls back draws its curve back over
    // itself on the distance axis.
    static std::string Polyline(const std::vector<FrameRecord>& frames, double (*xOf)(const FrameRecord&),
                                double (*yOf)(const FrameRecord&), const Axis& x, const Axis& y,
                                const std::string& colour, double width) {
        std::string points;
        for (const auto& frame : frames) points += Number(x.Map(xOf(frame))) + "," + Number(y.Map(yOf(frame))) + " ";
        return "<polyline points=\"" + points + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"" +
               Fixed(width, 1) + "\"/>\n";
    }

    static std::string Line(double x0, double y0, double x1, double y1, const std::string& colour, double width,
                            const std::string& dash = "") {
        return "<line x1=\"" + Number(x0) + "\" y1=\"" + Number(y0) + "\" x2=\"" + Number(x1) + "\" y2=\"" +
               Number(y1) + "\" stroke=\"" + colour + "\" stroke-width=\"" + Fixed(width, 1) + "\"" +
               (dash.empty() ? "" : " stroke-dasharray=\"" + dash + "\"") + "/>\n";
    }

    // Escapes the text itself, so callers pass it raw; text escaped beforehand would be escaped
    // twice.
    static std::string Text(double x, double y, const std::string& text, int size, const std::string& anchor,
                            const std::string& weight = "normal") {
        return "<text x=\"" + Number(x) + "\" y=\"" + Number(y) + "\" font-size=\"" + std::to_string(size) +
               "\" text-anchor=\"" + anchor + "\" font-weight=\"" + weight + "\">" + report::EscapeMarkup(text) +
               "</text>\n";
    }

    // The white background comes before the body, as anything drawn earlier would be hidden by it.
    static std::string Finish(const std::string& body, double height) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
               Number(Width) + "\" height=\"" + Number(height) + "\" viewBox=\"0 0 " + Number(Width) + " " +
               Number(height) +
               "\" font-family=\"sans-serif\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n" + body +
               "</svg>\n";
    }

    const RunRecord& _run;
};
}  // namespace

std::string PictureSvg(const RunRecord& run) { return Picture(run).Draw(); }
}  // namespace simulator
