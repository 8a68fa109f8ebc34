/*
 * Parses both tables into curves, pitch first, then volume.
 */
#include "motor_noise/parameter_tables.hpp"

ParameterTables::ParameterTables(const AtsTable& pitch, const AtsTable& volume) : _pitch(pitch), _volume(volume) {}
