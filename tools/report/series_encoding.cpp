/*
 * Turns series of whole numbers into short texts and back. For sampled series, Differences is
 * applied order times and equal neighbours are merged into runs; decoding expands the runs with
 * Tokens and applies Sums as often. Step series store only their changes. The texts carry neither
 * order nor length, so a decoder must be given the same order, or the frame count of a step
 * series.
 */
#include "tools/report/series_encoding.hpp"

#include <stdexcept>

namespace report {
namespace {
std::vector<int64_t> Differences(std::span<const int64_t> values) {
    std::vector<int64_t> out(values.size());
    // Starting from 0 keeps the first value as the first difference, from which Sums can rebuild
    // the rest: 5, 7, 9 becomes 5, 2, 2.
    int64_t before = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        out[i] = values[i] - before;
        before = values[i];
    }
    return out;
}

std::vector<int64_t> Sums(const std::vector<int64_t>& values) {
    std::vector<int64_t> out(values.size());
    int64_t sum = 0;
    for (size_t i = 0; i < values.size(); ++i) out[i] = sum += values[i];
    return out;
}

// The comma-separated numbers of text (a run "d*n" given as n copies of d).
std::vector<int64_t> Tokens(const std::string& text) {
    std::vector<int64_t> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(',', at);
        if (end == std::string::npos) end = text.size();
        std::string token = text.substr(at, end - at);
        size_t star = token.find('*');
        // Without a star, npos makes substr take the whole token.
        int64_t value = std::stoll(token.substr(0, star));
        int64_t count = star == std::string::npos ? 1 : std::stoll(token.substr(star + 1));
        if (count < 1) throw std::invalid_argument("a run of fewer than one value: " + token);
        out.insert(out.end(), static_cast<size_t>(count), value);
        at = end + 1;
    }
    return out;
}
}  // namespace

std::string EncodeSampled(std::span<const int64_t> values, int order) {
    std::vector<int64_t> differences(values.begin(), values.end());
    for (int i = 0; i < order; ++i) differences = Differences(differences);
    std::string text;
    for (size_t i = 0; i < differences.size();) {
        // Finds the end of the run that starts at i. With order 1, the values 5, 7, 9, 11 have the
        // differences 5, 2, 2, 2 and give "5,2*3".
        size_t end = i + 1;
        while (end < differences.size() && differences[end] == differences[i]) ++end;
        if (!text.empty()) text += ',';
        text += std::to_string(differences[i]);
        if (end - i > 1) text += '*' + std::to_string(end - i);
        i = end;
    }
    return text;
}

std::string EncodeChanges(std::span<const int64_t> values) {
    std::string text;
    size_t last = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        // Index 0 is written whatever its value, as the decoder needs a start: 4, 4, 7 gives
        // "0,4,2,7".
        if (i > 0 && values[i] == values[i - 1]) continue;
        if (!text.empty()) text += ',';
        text += std::to_string(i - last) + ',' + std::to_string(values[i]);
        last = i;
    }
    return text;
}

std::vector<int64_t> DecodeSampled(const std::string& text, int order) {
    std::vector<int64_t> values = Tokens(text);
    for (int i = 0; i < order; ++i) values = Sums(values);
    return values;
}

std::vector<int64_t> DecodeChanges(const std::string& text, size_t frames) {
    std::vector<int64_t> pairs = Tokens(text);
    if (pairs.size() % 2 != 0) throw std::invalid_argument("changes of a step series come in pairs");
    std::vector<int64_t> values(frames);
    size_t at = 0;
    int64_t value = 0;
    for (size_t i = 0; i < pairs.size(); i += 2) {
        // A gap tells how long the previous value lasts, so that value is filled in before the new
        // one is taken. The first gap of 0 fills nothing.
        size_t next = at + static_cast<size_t>(pairs[i]);
        for (size_t k = at; k < next && k < frames; ++k) values[k] = value;
        at = next;
        value = pairs[i + 1];
    }
    // The last value holds to the end: "0,4,2,7" with 4 frames gives 4, 4, 7, 7. Empty text gives
    // zeros.
    for (size_t k = at; k < frames; ++k) values[k] = value;
    return values;
}
}  // namespace report
