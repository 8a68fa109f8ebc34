#pragma once
// Drives the looping warning bell in the host's sound array.
#include "protection/element_types.hpp"
#include "protection/io_element.hpp"

class WarningBell {
public:
    // Writes PlayLooping while enabled, otherwise Stop, every frame.
    void Update();

    bool Enabled = false;
    // Where the bell sound is; the built-in number unless the parameters move it.
    IoElement BellElement{SoundTypes::Bell};
};
