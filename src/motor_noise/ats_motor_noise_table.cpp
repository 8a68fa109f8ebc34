/*
 * Turns the text pairs of a parsed table into sorted float points and evaluates them as
 * piecewise-linear curves. The constructor parses and sorts once, and Track::Item then depends on
 * that order, since it scans the points from the left without checking them. Item of the table is
 * the bounds-checked way to a curve.
 */
#include "motor_noise/ats_motor_noise_table.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "parameter_files/ats_number_syntax.hpp"
#include "parameter_files/ats_table.hpp"
#include "platform/ats_error.hpp"

float AtsMotorNoiseTable::Track::Item(float x) const {
    size_t count = _pairs.size();
    if (count == 0) return 0.0f;
    if (count == 1) return _pairs[0].second;
    if (x < _pairs[0].first) return 0.0f;
    // At least two points remain here, so count - 2 cannot wrap. For x values 0, 10 and 20, an x
    // of 10 stays in segment 0, while 25 ends in segment 1 and extends its line.
    size_t segment = 0;
    while (segment < count - 2 && x > _pairs[segment + 1].first) ++segment;
    auto [x0, y0] = _pairs[segment];
    auto [x1, y1] = _pairs[segment + 1];
    float rise = (y1 - y0) * (x - x0);
    float width = x1 - x0;
    return y0 + rise / width;
}

AtsMotorNoiseTable::AtsMotorNoiseTable(const AtsTable& table) {
    _tracks.reserve(static_cast<size_t>(table.Length()));
    for (int32_t trackIndex = 0; trackIndex < table.Length(); ++trackIndex) {
        std::vector<Track::Point> points;
        for (const auto& [key, value] : table[trackIndex].Pairs())
            points.emplace_back(AtsNumberSyntax::ParseFp32(key, "AtsMotorNoiseTable"),
                                AtsNumberSyntax::ParseFp32(value, "AtsMotorNoiseTable"));
        // Not-a-number keys sort last, so that the order stays well defined.
        std::stable_sort(points.begin(), points.end(), [](const Track::Point& a, const Track::Point& b) {
            // Two not-a-number keys compare as equivalent, which gives the sort the strict weak
            // ordering it requires.
            bool aNan = std::isnan(a.first);
            bool bNan = std::isnan(b.first);
            return aNan != bNan ? bNan : a.first < b.first;
        });
        _tracks.emplace_back(std::move(points));
    }
}

const AtsMotorNoiseTable::Track& AtsMotorNoiseTable::Item(int32_t index) const {
    if (index < 0 || index >= Length())
        throw IndexOutOfRangeError("AtsMotorNoiseTable: The curve index " + std::to_string(index) +
                                   " is out of range 0 to " + std::to_string(Length() - 1) + ".");
    return _tracks[static_cast<size_t>(index)];
}
