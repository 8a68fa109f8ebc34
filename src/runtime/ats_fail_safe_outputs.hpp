#pragma once
// What the host's arrays show while the module is in its fail-safe state.
// Behaviours name their elements here once they know their numbers (in Awake);
// every fail-safe frame then writes these values, so that a fault leaves no
// sound looping and the cab shows the fault. Nothing here allocates: the
// fail-safe frames copy and write a fixed set.
#include <array>
#include <cstddef>
#include <cstdint>

#include "runtime/ats_records.hpp"

class AtsFailSafeOutputs {
public:
    static constexpr size_t Capacity = 32;

    // The value element index of the panel (or sound) array shows in the
    // fail-safe state; a later call for the same element replaces the value.
    // An index outside the host's array, or more than Capacity elements, raise
    // InvalidArgumentError.
    void SetPanel(int32_t index, int32_t value) { Set(false, index, value); }
    void SetSound(int32_t index, int32_t value) { Set(true, index, value); }

    bool Empty() const { return _count == 0; }
    void Clear() { _count = 0; }

    // Writes every value into the arrays; a missing array is skipped.
    void WriteTo(int32_t* panel, int32_t* sound) const noexcept {
        for (size_t i = 0; i < _count; ++i) {
            int32_t* array = _outputs[i].Sound ? sound : panel;
            if (array != nullptr) array[_outputs[i].Index] = _outputs[i].Value;
        }
    }

private:
    struct Output {
        bool Sound;
        int32_t Index;
        int32_t Value;
    };
    void Set(bool sound, int32_t index, int32_t value);

    std::array<Output, Capacity> _outputs{};
    size_t _count = 0;
};
