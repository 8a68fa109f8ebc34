/*
 * Fills the fixed table that fail-safe frames write out; indices are checked here because WriteTo
 * does not check them.
 */
#include "runtime/ats_fail_safe_outputs.hpp"

#include <string>

#include "platform/ats_error.hpp"

void AtsFailSafeOutputs::Set(bool sound, int32_t index, int32_t value) {
    const char* array = sound ? "sound" : "panel";
    if (index < 0 || index >= AtsArrayLength)
        throw InvalidArgumentError("AtsFailSafeOutputs: The " + std::string(array) + " element " +
                                   std::to_string(index) + " lies outside the host's array (0 to " +
                                   std::to_string(AtsArrayLength - 1) + ").");
    // Both fields must match, since panel 5 and sound 5 are separate elements. Searching before
    // the capacity test lets a full table still replace the value of an element it holds.
    for (size_t i = 0; i < _count; ++i) {
        if (_outputs[i].Sound == sound && _outputs[i].Index == index) {
            _outputs[i].Value = value;
            return;
        }
    }
    if (_count == Capacity)
        throw InvalidArgumentError("AtsFailSafeOutputs: More than " + std::to_string(Capacity) +
                                   " elements for the fail-safe state.");
    _outputs[_count++] = Output{sound, index, value};
}
