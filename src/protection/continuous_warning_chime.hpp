#pragma once
// Drives the looping chime and, while it sounds, one stroke alternating left
// and right each time more than 250 ms have gathered.
#include <cstdint>

#include "protection/element_types.hpp"
#include "protection/io_element.hpp"

class AtsSimulationEnvironment;

class ContinuousWarningChime {
public:
    static constexpr double ChimeInterval = 250.0;

    // One frame: in the current environment's sound array, or in sound (an
    // AtsIoArray or an UncheckedIoArray) with environment's time step.
    void Update();
    template <class SoundArray>
    void Update(SoundArray& sound, const AtsSimulationEnvironment& environment);

    bool Enabled = false;
    // Where the sounds are; the built-in numbers unless the parameters move them.
    IoElement ChimeElement{SoundTypes::Chime};
    IoElement ChimeLeftElement{SoundTypes::ChimeLeft};
    IoElement ChimeRightElement{SoundTypes::ChimeRight};

private:
    // Time gathered since the last stroke; the side of the next stroke (0 left, 1 right).
    // Neither is reset at a run start.
    double _chimeTime = 0.0;
    int32_t _chimeIndex = 0;
};
