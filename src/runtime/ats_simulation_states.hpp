/*
 * Holds one moment of the vehicle behind read-only accessors. The environment keeps two, last and
 * current: each frame it copies current to last, stores the host's new record in current and, if
 * time has advanced, sets the derived speed from the differences between them.
 */
#pragma once
// A snapshot of the vehicle and door state, with a speed derived from the
// change of location. Only the environment changes it.
#include <cmath>
#include <cstdint>

#include "runtime/ats_records.hpp"

class AtsSimulationEnvironment;

class AtsSimulationStates {
public:
    // NotInitialized lasts until the first door call, so unknown doors can be told from open ones.
    enum class DoorStateType : int32_t { NotInitialized = 0, Open = 1, Close = 2 };

    DoorStateType DoorState() const { return _doorState; }
    double Location() const { return _vehicleState.Location; }
    // The speed as reported by the host, independent of the one derived from location.
    float Velocity() const { return _vehicleState.Speed; }
    float AbsoluteVelocity() const { return std::fabs(_vehicleState.Speed); }
    float VelocityFromDeltaLocation() const { return _velocityFromDeltaLocation; }
    float AbsoluteVelocityFromDeltaLocation() const { return std::fabs(_velocityFromDeltaLocation); }
    int32_t SimulationTime() const { return _vehicleState.Time; }
    float BcPressure() const { return _vehicleState.BcPressure; }
    float MrPressure() const { return _vehicleState.MrPressure; }
    float ErPressure() const { return _vehicleState.ErPressure; }
    float BpPressure() const { return _vehicleState.BpPressure; }
    float SapPressure() const { return _vehicleState.SapPressure; }
    float MainCircuitCurrent() const { return _vehicleState.Current; }
    const AtsVehicleState& VehicleState() const { return _vehicleState; }

private:
    friend class AtsSimulationEnvironment;
    friend struct AtsSimulationStatesAccess;  // tests

    // Replaces the whole record but leaves the door state, which arrives through its own host
    // call.
    void SetVehicleState(const AtsVehicleState& vehicleState) { _vehicleState = vehicleState; }
    void SetDoorState(DoorStateType doorState) { _doorState = doorState; }
    void SetVelocityFromDeltaLocation(float velocity) { _velocityFromDeltaLocation = velocity; }
    // Copies the vehicle record and the door state, not the derived speed.
    void CopyFrom(const AtsSimulationStates& source) {
        _vehicleState = source._vehicleState;
        _doorState = source._doorState;
    }

    AtsVehicleState _vehicleState{};
    DoorStateType _doorState = DoorStateType::NotInitialized;
    // Remains 0.0 until a frame has a positive time step, and keeps its value through frames
    // without one.
    float _velocityFromDeltaLocation = 0.0f;
};

using DoorStateType = AtsSimulationStates::DoorStateType;
