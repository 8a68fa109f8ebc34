#pragma once
// Drives an in-process environment frame by frame through AtsCore, so that the
// protection's parts can be run against the real DeltaTime, derived speed,
// keys and host arrays.
#include <array>
#include <cstdint>
#include <string>

#include "runtime/ats_behaviour.hpp"
#include "runtime/ats_core.hpp"
#include "runtime/ats_records.hpp"

namespace protection_test {
inline constexpr AtsVehicleSpec TestSpec{8, 5, 1, 6, 10};

class FrameDriver {
public:
    // Loads an environment with the given behaviours, presents TestSpec and starts a run.
    explicit FrameDriver(AtsBehaviourRegistry registry = {}) {
        AtsCore::Load(registry);
        AtsCore::SetVehicleSpec(TestSpec);
        AtsCore::Initialize(0);
    }
    ~FrameDriver() { AtsCore::Dispose(); }
    FrameDriver(const FrameDriver&) = delete;
    FrameDriver& operator=(const FrameDriver&) = delete;

    // One frame dt ms later, the train dx m further. The derived speed is dx / dt * 3600 km/h.
    AtsHandles Step(int32_t dt, double dx = 0.0) {
        _state.Time += dt;
        _state.Location += dx;
        return AtsCore::Elapse(_state, Panel.data(), Sound.data());
    }
    // A frame at the same time and place (used for the first frame of a run).
    AtsHandles Repeat() { return AtsCore::Elapse(_state, Panel.data(), Sound.data()); }

    double Location() const { return _state.Location; }

    std::array<int32_t, 256> Panel{};
    std::array<int32_t, 256> Sound{};

private:
    AtsVehicleState _state{137.4219, 0.0f, 10013, 0, 0, 0, 0, 0, 0};  // non-round: round values hide rounding faults
};

inline AtsBeaconData Beacon(int32_t type, int32_t signal = 0, float distance = 0.0f, int32_t optional = 0) {
    return AtsBeaconData{type, signal, distance, optional};
}
}  // namespace protection_test
