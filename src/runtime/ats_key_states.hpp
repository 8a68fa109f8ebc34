#pragma once
// Up or down state of the host's 16 keys. Only the environment changes it.
#include <array>
#include <cstdint>

#include "runtime/ats_records.hpp"

class AtsSimulationEnvironment;

class AtsKeyStates {
public:
    class KeyState {
    public:
        // One byte: a frame copies all 16 states.
        enum class StateType : uint8_t { Up = 0, Down = 1 };
        StateType State() const { return _state; }
        bool IsDown() const { return _state == StateType::Down; }
        bool IsUp() const { return _state == StateType::Up; }

    private:
        friend class AtsKeyStates;
        friend class AtsSimulationEnvironment;
        void SetState(StateType state) { _state = state; }
        void CopyFrom(const KeyState& source) { _state = source._state; }
        StateType _state = StateType::Up;
    };

    // A key outside the 16 of AtsKey raises IndexOutOfRangeError.
    const KeyState& operator[](AtsKey keyType) const;

    static bool IsValidKey(int32_t keyIndex) { return keyIndex >= 0 && keyIndex < AtsKeyCount; }

private:
    friend class AtsSimulationEnvironment;
    KeyState& At(AtsKey keyType);
    void CopyFrom(const AtsKeyStates& source) {
        for (size_t i = 0; i < _keyStates.size(); ++i) _keyStates[i].CopyFrom(source._keyStates[i]);
    }
    std::array<KeyState, AtsKeyCount> _keyStates{};
};
