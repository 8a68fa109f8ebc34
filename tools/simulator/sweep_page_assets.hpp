#pragma once
// The sweep page's script (page/sweep.js), built into the tool (CMakeLists.txt).
#include <string_view>

namespace simulator {
std::string_view SweepPageScript();
}  // namespace simulator
