/*
 * Builds a curve of position and ratio over time, from a two-point ramp or from CSV text, and
 * reads it at a given moment. Both sources end in the constructor, which guarantees at least one
 * point and times that do not decrease; At relies on both. At also remembers where it last looked,
 * so lookups that move forward in time do not search from the start.
 */
#include "position_run.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace motor_noise_render {
namespace {
// Strips double quotes along with blanks, and the carriage return that a Windows line ending
// leaves behind after std::getline.
std::string Trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r\"");
    if (begin == std::string::npos) return {};
    size_t end = text.find_last_not_of(" \t\r\"");
    return text.substr(begin, end - begin + 1);
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, ',')) fields.push_back(Trimmed(field));
    // std::getline yields nothing after a final comma, so the empty last field is added by hand:
    // "1,2," gives three fields, not two.
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    return fields;
}

// Accepts a text only when strtod uses all of it, so 1.5x is no number. Infinity, NaN and values
// out of range for a double are refused too.
std::optional<double> Number(const std::string& text) {
    if (text.empty()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Column position of a name or a 1-based number; none for an empty name.
std::optional<size_t> ColumnOf(const std::string& name, const std::vector<std::string>& header, bool hasHeader) {
    if (name.empty()) return std::nullopt;
    if (hasHeader) {
        auto found = std::find(header.begin(), header.end(), name);
        if (found != header.end()) return static_cast<size_t>(found - header.begin());
    }
    // The header text is tried first, then the number: 3 gives index 2, while 0 and 2.5 are
    // refused. A number beyond the last column passes here and is caught when a row is read.
    std::optional<double> number = Number(name);
    if (number && *number >= 1 && *number == std::floor(*number)) return static_cast<size_t>(*number) - 1;
    throw std::runtime_error("No column '" + name + "' in the CSV" + (hasHeader ? " header." : " (it has no header)."));
}
}  // namespace

PositionRun::PositionRun(std::vector<Point> points) : _points(std::move(points)) {
    if (_points.empty()) throw std::runtime_error("A position run needs at least one point.");
    // Equal times are allowed and make a jump in the curve. The negated comparison also refuses
    // NaN.
    for (size_t i = 1; i < _points.size(); ++i)
        if (!(_points[i].Time >= _points[i - 1].Time))
            throw std::runtime_error("The times of a position run must not decrease.");
}

PositionRun PositionRun::Ramp(float from, float to, double seconds, float ratio) {
    if (!(seconds > 0.0)) throw std::runtime_error("A ramp needs a duration above 0 seconds.");
    return PositionRun({{0.0, from, ratio}, {seconds, to, ratio}});
}

PositionRun PositionRun::FromCsv(const std::string& text, const std::string& positionColumn,
                                 const std::string& timeColumn, const std::string& ratioColumn, double rowSeconds,
                                 float ratio) {
    std::vector<std::vector<std::string>> rows;
    std::stringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        std::string trimmed = Trimmed(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        rows.push_back(Fields(line));
    }
    if (rows.empty()) throw std::runtime_error("The CSV holds no rows.");
    // One field that is not a number, an empty one included, makes the first row a header.
    bool hasHeader = std::any_of(rows[0].begin(), rows[0].end(), [](const std::string& f) { return !Number(f); });
    std::optional<size_t> position = ColumnOf(positionColumn, rows[0], hasHeader);
    if (!position) throw std::runtime_error("Name the CSV column that holds the position.");
    std::optional<size_t> time = ColumnOf(timeColumn, rows[0], hasHeader);
    std::optional<size_t> ratioAt = ColumnOf(ratioColumn, rows[0], hasHeader);
    if (!time && !(rowSeconds > 0.0)) throw std::runtime_error("Rows need a time step above 0 seconds.");

    std::vector<Point> points;
    for (size_t row = hasHeader ? 1 : 0; row < rows.size(); ++row) {
        auto value = [&](size_t column, const char* what) {
            std::optional<double> number = column < rows[row].size() ? Number(rows[row][column]) : std::nullopt;
            if (!number)
                throw std::runtime_error("CSV row " + std::to_string(row + 1) + ": no number in the " + what +
                                         " column.");
            return *number;
        };
        // points.size() is the count of values read so far, so a header takes no time: with
        // rowSeconds 0.5 the third row of values stands at 1.0 s.
        double t = time ? value(*time, "time") : static_cast<double>(points.size()) * rowSeconds;
        float r = ratioAt ? static_cast<float>(value(*ratioAt, "ratio")) : ratio;
        points.push_back({t, static_cast<float>(value(*position, "position")), r});
    }
    if (points.empty()) throw std::runtime_error("The CSV holds a header but no values.");
    return PositionRun(std::move(points));
}

PositionRun::Point PositionRun::At(double t) const {
    if (t <= _points.front().Time) return {t, _points.front().Position, _points.front().Ratio};
    if (t >= _points.back().Time) return {t, _points.back().Position, _points.back().Ratio};
    // Starts again from the first point when t lies before the remembered one. As t is now
    // strictly between the first and last times, the loop below stops before it runs past the end.
    if (_cursor >= _points.size() - 1 || _points[_cursor].Time > t) _cursor = 0;
    while (_points[_cursor + 1].Time < t) ++_cursor;
    const Point& a = _points[_cursor];
    const Point& b = _points[_cursor + 1];
    double span = b.Time - a.Time;
    // For points at 2 s and 4 s with positions 10 and 20, t = 2.5 gives f = 0.25 and position
    // 12.5. A zero span takes the later point instead of dividing by zero.
    double f = span > 0.0 ? (t - a.Time) / span : 1.0;
    return {t, static_cast<float>(a.Position + (b.Position - a.Position) * f),
            static_cast<float>(a.Ratio + (b.Ratio - a.Ratio) * f)};
}

}  // namespace motor_noise_render
