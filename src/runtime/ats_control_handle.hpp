#pragma once
// The driver's ordered handle positions, the operated positions that behaviours
// may override for one frame, and the notch values of the vehicle.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/ats_records.hpp"

class AtsSimulationEnvironment;

enum class ControlHandleType : int32_t { Power = 0, Brake = 1, Reverser = 2 };

class AtsControlHandle {
public:
    // The emergency brake notch of a vehicle with brakeNotches service notches:
    // brakeNotches + 1, saturated: never wraps beyond the largest 32-bit
    // integer and never falls below notch 1, so that degenerate vehicle data
    // (0 or fewer notches) still brakes.
    static constexpr int32_t EmergencyBrakeOf(int32_t brakeNotches) {
        return brakeNotches < 1 ? 1 : brakeNotches == INT32_MAX ? INT32_MAX : brakeNotches + 1;
    }

    explicit AtsControlHandle(const AtsVehicleSpec& vehicleSpec) : _spec(vehicleSpec) {}

    const AtsHandles& Ordered() const { return _ordered; }
    const AtsHandles& Operation() const { return _operation; }
    const AtsVehicleSpec& Spec() const { return _spec; }

    int32_t OrderedTractionPosition() const { return _ordered.Power; }
    int32_t OrderedBrakePosition() const { return _ordered.Brake; }
    int32_t OrderedReverserPosition() const { return _ordered.Reverser; }

    int32_t TractionPosition() const { return _operation.Power; }
    int32_t BrakePosition() const { return _operation.Brake; }
    int32_t ReverserPosition() const { return _operation.Reverser; }
    void SetTractionPosition(int32_t position) { _operation.Power = position; }
    void SetBrakePosition(int32_t position) { _operation.Brake = position; }
    void SetReverserPosition(int32_t position) { _operation.Reverser = position; }
    // The emergency brake and no traction, as one store of the two adjacent
    // fields: the frame reads its record back in 8-byte halves, and a half
    // written by two 4-byte stores would have to wait for both.
    void ApplyEmergencyBrake() {
        const int32_t pair[2] = {EmergencyBrake(), 0};
        static_assert(offsetof(AtsHandles, Power) == offsetof(AtsHandles, Brake) + sizeof(int32_t));
        std::memcpy(&_operation.Brake, pair, sizeof pair);
    }

    int32_t MaximumTractionPosition() const { return _spec.PowerNotches; }
    int32_t EmergencyServiceBrake() const { return _spec.BrakeNotches; }
    int32_t EmergencyBrake() const { return EmergencyBrakeOf(_spec.BrakeNotches); }
    int32_t MaximumServiceBrake() const { return _spec.B67Notch; }
    int32_t ServiceBrakeCanConfirmAts() const { return _spec.AtsNotch; }

    bool IsAppliedBrake() const { return BrakePosition() > 0; }
    bool IsAppliedServiceBrake() const { return BrakePosition() > 0 && BrakePosition() <= EmergencyServiceBrake(); }
    bool IsAppliedEmergencyServiceBrake() const { return BrakePosition() == EmergencyServiceBrake(); }
    bool IsAppliedEmergencyBrake() const { return BrakePosition() == EmergencyBrake(); }
    bool IsAppliedTraction() const { return TractionPosition() > 0; }
    bool IsPlacedOnReverserNeutral() const { return ReverserPosition() == 0; }
    bool IsPlacedOnReverserFront() const { return ReverserPosition() > 0; }
    bool IsPlacedOnReverserBack() const { return ReverserPosition() < 0; }

private:
    friend class AtsSimulationEnvironment;
    friend struct AtsControlHandleAccess;  // tests

    void Update() { _operation = _ordered; }
    void SetOrderedHandlePosition(int32_t position, ControlHandleType controlHandleType) {
        switch (controlHandleType) {
            case ControlHandleType::Power: _ordered.Power = position; break;
            case ControlHandleType::Brake: _ordered.Brake = position; break;
            case ControlHandleType::Reverser: _ordered.Reverser = position; break;
            default: break;
        }
    }

    AtsVehicleSpec _spec;
    AtsHandles _ordered{};
    AtsHandles _operation{};
};
