#pragma once
// Compact texts of numeric series for the report page, decoded by its script
// (page/report.js, decodeSampled and decodeChanges).
//
// A sampled series (one value a frame: time, location, speed) is written as
// whole numbers (the value times a scale, rounded) whose differences of the
// given order are listed, comma-separated; a run of n equal differences is
// written once as "d*n". Order 1 lists v0, v1-v0, v2-v1, ...; order 2 lists
// the differences of those again, so a steady speed's location becomes zeros.
//
// A step series (lamps, handles, keys: values that change seldom) is written as
// its changes: pairs "gap,value", the gap counting frames since the previous
// change (the first pair is at frame 0 and gives the first value).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace report {
std::string EncodeSampled(std::span<const int64_t> values, int order);
std::string EncodeChanges(std::span<const int64_t> values);

// Decoders of the same texts, for tests and tools that read pages back.
std::vector<int64_t> DecodeSampled(const std::string& text, int order);
std::vector<int64_t> DecodeChanges(const std::string& text, size_t frames);
}  // namespace report
