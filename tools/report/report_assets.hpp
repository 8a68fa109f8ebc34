#pragma once
// The files a report page embeds, built into the tools (tools/report/CMakeLists.txt):
// the plotting library uPlot and the page's own script and style (page/).
#include <string_view>

namespace report {
std::string_view PlotLibraryScript();
std::string_view PlotLibraryStyle();
std::string_view PageScript();
std::string_view PageStyle();
}  // namespace report
