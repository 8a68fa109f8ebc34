#include "protection/pattern.hpp"

#include <cmath>
#include <unordered_map>

#include "parameter_files/ats_number_syntax.hpp"
#include "parameter_files/ats_parser.hpp"
#include "parameter_files/ats_storage.hpp"
#include "platform/ats_error.hpp"
#include "platform/locale.hpp"
#include "platform/unicode.hpp"

namespace {
// A table number, read with format. context names the file and the row, and
// is built only when the text is not a number. Not-a-number is refused as
// well, since no distance or speed can compare with it.
template <class Context>
double Number(std::string_view text, const platform::NumberFormat& format, const Context& context) {
    double value = AtsNumberSyntax::InContext(
        [&](std::string_view none) { return AtsNumberSyntax::ParseFp64WithFormat(text, format, none); }, context);
    if (std::isnan(value))
        throw FormatError(context() + ": The value '" + platform::Abbreviated(text) + "' is not a number.");
    return value;
}
}  // namespace

Pattern::Pattern(const std::string& path) : Pattern(path, platform::UserNumberFormat()) {}

Pattern::Pattern(const std::string& path, const platform::NumberFormat& format) : _table(ReadTable(path, format)) {}

Pattern::TableType Pattern::ReadTable(const std::string& path, const platform::NumberFormat& format) {
    AtsStorage::Body body = AtsStorage::ReadBody(path);
    AtsTable table = AtsParser::ParseTable(body.Text, path, body.FirstLine);
    body = {};
    return ConvertTable(table, path, format);
}

Pattern::TableType Pattern::ConvertTable(const AtsTable& table, const std::string& path) {
    return ConvertTable(table, path, platform::UserNumberFormat());
}

Pattern::TableType Pattern::ConvertTable(const AtsTable& table, const std::string& path,
                                         const platform::NumberFormat& format) {
    const std::string file = "Pattern: " + path;
    if (table.Length() == 0) throw InvalidOperationError(file + ": The table has no speed column.");
    size_t points = 0;
    for (int32_t trackIndex = 0; trackIndex < table.Length(); ++trackIndex)
        points += static_cast<size_t>(table[trackIndex].Length());
    TableType converted;
    converted.Reserve(points, static_cast<size_t>(table.Length()));
    // A row's key stands once in the table's text, however many tracks hold
    // it: a long one is read once, not once per track.
    std::unordered_map<const char*, double> longKeys;
    for (int32_t trackIndex = 0; trackIndex < table.Length(); ++trackIndex) {
        for (const auto& pair : table[trackIndex].Pairs()) {
            const auto& key = pair.first;
            const auto& value = pair.second;
            auto row = [&] { return file + ": Row " + platform::Abbreviated(key); };
            double distance;
            if (key.size() <= 64) {
                distance = Number(key, format, row);
            } else {
                auto [known, added] = longKeys.try_emplace(key.data(), 0.0);
                if (added) known->second = Number(key, format, row);
                distance = known->second;
            }
            double speed = Number(value, format, [&] { return row() + ", track " + std::to_string(trackIndex); });
            converted.AddPoint({distance, speed});
        }
        converted.EndTrack();
    }
    if (converted.front().empty()) throw InvalidOperationError(file + ": Track 0 has no points.");
    // The lookup takes the first point at or beyond a distance, so the
    // distances must ascend: a table written far to near would allow the
    // speed of its first row everywhere.
    const Track used = converted.front();
    for (size_t i = 1; i < used.size(); ++i) {
        if (used[i].first > used[i - 1].first) continue;
        const AtsTable::Track rows = table[0];
        const auto index = static_cast<int32_t>(i);
        throw InvalidOperationError(file + ":" + std::to_string(rows.Line(index)) + ": the distance " +
                                    platform::Abbreviated(rows[index].first) + " follows " +
                                    platform::Abbreviated(rows[index - 1].first) +
                                    "; the distances must ascend from row to row.");
    }
    return converted;
}

void Pattern::Create(double currentPosition, double distance, double targetVelocity) {
    Reset();
    _endPosition = currentPosition + distance;
    _targetVelocity = targetVelocity;
    _isEnabled = true;
    // The distance itself, not EndPosition - currentPosition: in double
    // precision that differs from the distance at most locations, and a
    // beacon at exactly a table distance would get the next point's speed.
    Evaluate(distance);
}

void Pattern::Reset() {
    _isEnabled = false;
    _indicatedVelocity = MaximumVelocity;
    _endPosition = 0.0;
    _currentDistance = 0.0;
    _targetVelocity = MaximumVelocity;
}

void Pattern::Update(double currentPosition) {
    if (!_isEnabled) return;
    Evaluate(_endPosition - currentPosition);
}

void Pattern::Evaluate(double remaining) {
    if (TableIndex < 0 || static_cast<size_t>(TableIndex) >= _table.size())
        throw IndexOutOfRangeError("Pattern: The track does not exist: " + std::to_string(TableIndex));
    const Track& track = _table[static_cast<size_t>(TableIndex)];
    if (track.empty()) throw InvalidOperationError("Pattern: The track has no points: " + std::to_string(TableIndex));

    double indicated = track.back().second;

    // Distances count from the first point whose speed reaches the target.
    double offset = 0.0;
    for (const auto& [distance, speed] : track) {
        if (speed >= _targetVelocity) {
            offset = distance;
            break;
        }
    }
    for (const auto& [distance, speed] : track) {
        if (distance >= offset && distance - offset >= remaining) {
            indicated = speed;
            break;
        }
    }
    _indicatedVelocity = indicated;
    _currentDistance = remaining;
}
