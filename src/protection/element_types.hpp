#pragma once
// The panel and sound elements of the protection behaviour with their built-in
// numbers. The names are also parameter keys that may move an element.
#include <cstdint>

#include "runtime/ats_constants_table.hpp"

struct PanelTypes {
    static constexpr int32_t WhiteLamp = 0;
    static constexpr int32_t RedLamp = 1;
    static constexpr int32_t LineE4 = 241;
    static constexpr int32_t LineA4 = 242;

    static constexpr AtsConstant Constants[] = {
        {"WhiteLamp", WhiteLamp}, {"RedLamp", RedLamp}, {"LineE4", LineE4}, {"LineA4", LineA4}};
    static constexpr AtsConstantsTable Table{"PanelTypes", Constants};
};

struct SoundTypes {
    static constexpr int32_t Bell = 0;
    static constexpr int32_t Chime = 1;
    static constexpr int32_t ChimeLeft = 21;
    static constexpr int32_t ChimeRight = 22;

    static constexpr AtsConstant Constants[] = {
        {"Bell", Bell}, {"Chime", Chime}, {"ChimeLeft", ChimeLeft}, {"ChimeRight", ChimeRight}};
    static constexpr AtsConstantsTable Table{"SoundTypes", Constants};
};
