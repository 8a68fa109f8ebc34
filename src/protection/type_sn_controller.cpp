/*
 * Turns three beacon events into an immediate stop through the S controller's RunImmediately, the
 * first unconditionally, the other two only when a speed or time check against the beacon's value
 * trips, and these two hand back the compared figures with the outcome.
 */
#include "protection/type_sn_controller.hpp"

#include "base/ats_debug.hpp"
#include "runtime/ats_simulation_environment.hpp"

void TypeSNController::ReceiveSn(TypeSController& sLogic) {
    AtsDebug::LogInfo("TypeSNController: Called: ReceiveSn()");
    sLogic.RunImmediately();
}

ProtectionComparison TypeSNController::ReceiveSc(const AtsBeaconData& beaconData, TypeSController& sLogic) {
    float speed = AtsSimulationEnvironment::Instance()->CurrentStates().AbsoluteVelocityFromDeltaLocation();
    AtsDebug::LogInfo("TypeSNController: ReceiveSc: Limit: ", beaconData.Optional, "km/h, Actual: ", speed, "km/h");
    // Equality already trips: at a limit of 45, a speed of 45.0 stops the train and 44.9 does not.
    bool reached = speed >= static_cast<float>(beaconData.Optional);
    if (reached) sLogic.RunImmediately();
    return {speed, static_cast<double>(beaconData.Optional), reached};
}

ProtectionComparison TypeSNController::ReceiveSnForIllegalDeparture(const AtsBeaconData& beaconData,
                                                                    TypeSController& sLogic) {
    bool exceeded = IllegalDeparturePrevention.Evaluate(beaconData);
    if (exceeded) sLogic.RunImmediately();
    return {IllegalDeparturePrevention.CurrentTime(), static_cast<double>(beaconData.Optional), exceeded};
}
