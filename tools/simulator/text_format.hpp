#pragma once
// Numbers and sound instructions as the simulator prints them.
#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/ats_records.hpp"

namespace simulator {
// value with a fixed number of decimals; -0 prints as 0.
inline std::string Fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

// A sound instruction by its name (Stop, Play, PlayLooping, Continue), any other value as a number.
inline std::string SoundInstructionText(int32_t value) {
    switch (value) {
        case AtsSoundControlInstruction::Stop: return "Stop";
        case AtsSoundControlInstruction::Play: return "Play";
        case AtsSoundControlInstruction::PlayLooping: return "PlayLooping";
        case AtsSoundControlInstruction::Continue: return "Continue";
        default: return std::to_string(value);
    }
}
}  // namespace simulator
