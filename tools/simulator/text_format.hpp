#pragma once
// Numbers as the simulator prints them.
#include <cstdio>
#include <string>

namespace simulator {
// value with a fixed number of decimals; -0 prints as 0.
inline std::string Fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}
}  // namespace simulator
