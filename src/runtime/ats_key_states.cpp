/*
 * Both accessors reach the key array through one range check, so a number outside the 16 keys,
 * cast to AtsKey, raises IndexOutOfRangeError before any element is touched.
 */
#include "runtime/ats_key_states.hpp"

#include <string>

#include "platform/ats_error.hpp"

namespace {
size_t Slot(AtsKey keyType) {
    auto index = static_cast<int32_t>(keyType);
    if (!AtsKeyStates::IsValidKey(index))
        throw IndexOutOfRangeError("AtsKeyStates: The key does not exist: " + std::to_string(index));
    return static_cast<size_t>(index);
}
}  // namespace

const AtsKeyStates::KeyState& AtsKeyStates::operator[](AtsKey keyType) const { return _keyStates[Slot(keyType)]; }

AtsKeyStates::KeyState& AtsKeyStates::At(AtsKey keyType) { return _keyStates[Slot(keyType)]; }
