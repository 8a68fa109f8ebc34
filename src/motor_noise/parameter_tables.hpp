#pragma once
// The pitch and volume curves of one direction of a motor noise.
#include "motor_noise/ats_motor_noise_table.hpp"

class AtsTable;

class ParameterTables {
public:
    // Converts both tables (errors of AtsMotorNoiseTable propagate).
    ParameterTables(const AtsTable& pitch, const AtsTable& volume);
    ParameterTables(AtsMotorNoiseTable pitch, AtsMotorNoiseTable volume)
        : _pitch(std::move(pitch)), _volume(std::move(volume)) {}

    const AtsMotorNoiseTable& Pitch() const { return _pitch; }
    const AtsMotorNoiseTable& Volume() const { return _volume; }

private:
    AtsMotorNoiseTable _pitch;
    AtsMotorNoiseTable _volume;
};
