#include "protection/type_s_controller.hpp"

#include "base/ats_debug.hpp"
#include "runtime/ats_simulation_environment.hpp"

void TypeSController::Initialize() {
    _urTimer = 0.0;
    _upTime = 0.0;
    _bpR = false;
    _uR = false;
    _emR = false;
    _unacknowledged = false;
}

void TypeSController::ReceiveS() {
    // The line names the warning after the long-range beacon, as authors' logs
    // and docs/configuration.md show it, whichever beacon gave it.
    AtsDebug::LogInfo("TypeSController: Called: ReceiveLong()");
    _bpR = true;
    _uR = true;
    _urTimer = 0.0;
    _a4Live = false;
    _sHeld = false;
}

ProtectionComparison TypeSController::ReceiveSForSpeedLimit(const AtsBeaconData& beaconData) {
    float speed = AtsSimulationEnvironment::Instance()->CurrentStates().AbsoluteVelocityFromDeltaLocation();
    AtsDebug::LogInfo("TypeSController: ReceiveSForSpeedLimit: Limit: ", beaconData.Optional, "km/h, Actual: ", speed,
                      "km/h");
    // Reaching the limit counts; a NaN on either side compares false.
    bool reached = speed >= static_cast<float>(beaconData.Optional);
    if (reached) ReceiveS();
    return {speed, static_cast<double>(beaconData.Optional), reached};
}

void TypeSController::RunImmediately() {
    AtsDebug::LogInfo("TypeSController: Called: RunImmediately()");
    _bpR = true;
    _uR = true;
    _emR = true;
}
