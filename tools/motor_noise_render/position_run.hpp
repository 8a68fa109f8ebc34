#pragma once
// The input of an offline render: Position (and the direction mixture ratio)
// over time, read between given points by linear interpolation.
#include <string>
#include <vector>

namespace motor_noise_render {

class PositionRun {
public:
    struct Point {
        double Time;  // seconds
        float Position;
        float Ratio;  // DirectionMixtureRatio
    };

    explicit PositionRun(std::vector<Point> points);

    // From `from` to `to` over `seconds`, at a constant ratio.
    static PositionRun Ramp(float from, float to, double seconds, float ratio);

    // Columns of a comma-separated text. A column is named by its header
    // text (when the first row is a header) or by its number counted from 1.
    // Without a time column, row i stands at i * rowSeconds. An empty ratio
    // column keeps `ratio` throughout. Raises std::runtime_error naming the
    // row or column at fault.
    static PositionRun FromCsv(const std::string& text, const std::string& positionColumn,
                               const std::string& timeColumn, const std::string& ratioColumn, double rowSeconds,
                               float ratio);

    double Duration() const { return _points.back().Time; }
    // The point at time t (held before the first and after the last).
    Point At(double t) const;
    const std::vector<Point>& Points() const { return _points; }

private:
    std::vector<Point> _points;
    mutable size_t _cursor = 0;  // where the last lookup ended; renders read forward
};

}  // namespace motor_noise_render
