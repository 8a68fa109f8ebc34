#pragma once
// Drives the looping warning bell in the host's sound array.
#include "protection/element_types.hpp"
#include "protection/io_element.hpp"

class WarningBell {
public:
    // Writes PlayLooping while enabled, otherwise Stop, every frame: into the
    // current environment's sound array, or into sound (an AtsIoArray or an
    // UncheckedIoArray).
    void Update();
    template <class SoundArray>
    void Update(SoundArray& sound);

    bool Enabled = false;
    // Where the bell sound is; the built-in number unless the parameters move it.
    IoElement BellElement{SoundTypes::Bell};
};
