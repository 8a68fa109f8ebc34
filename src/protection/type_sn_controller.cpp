#include "protection/type_sn_controller.hpp"

#include "runtime/ats_debug.hpp"
#include "runtime/ats_simulation_environment.hpp"

void TypeSNController::ReceiveSn(TypeSController& sLogic) {
    AtsDebug::LogInfo("TypeSNController: Called: ReceiveSn()");
    sLogic.RunImmediately();
}

void TypeSNController::ReceiveSc(const AtsBeaconData& beaconData, TypeSController& sLogic) {
    float speed = AtsSimulationEnvironment::Instance()->CurrentStates().AbsoluteVelocityFromDeltaLocation();
    AtsDebug::LogInfo("TypeSNController: ReceiveSc: Limit: ", beaconData.Optional, "km/h, Actual: ", speed, "km/h");
    if (speed >= static_cast<float>(beaconData.Optional)) sLogic.RunImmediately();
}

void TypeSNController::ReceiveSnForIllegalDeparture(const AtsBeaconData& beaconData, TypeSController& sLogic) {
    if (IllegalDeparturePrevention.Evaluate(beaconData)) sLogic.RunImmediately();
}
