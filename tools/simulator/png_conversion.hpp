#pragma once
// Turns an SVG file into a PNG with an installed converter (rsvg-convert), when there is one.
#include <filesystem>

namespace simulator {
// True when the PNG was written.
bool ConvertSvgToPng(const std::filesystem::path& svg, const std::filesystem::path& png);
}  // namespace simulator
