#include "tools/simulator/png_conversion.hpp"

namespace simulator {
// The Windows build writes the SVG only.
bool ConvertSvgToPng(const std::filesystem::path&, const std::filesystem::path&) { return false; }
}  // namespace simulator
