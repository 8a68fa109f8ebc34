/*
 * Checks the train's speed once, as it passes the beacon, against a limit read from a stop pattern
 * that is built for that check alone.
 */
#include "protection/type_st_controller.hpp"

#include "base/ats_debug.hpp"
#include "runtime/ats_simulation_environment.hpp"

TypeSTController::TypeSTController()
    : StopPattern(
          AtsSimulationEnvironment::Instance()->PluginParameters().GetParameterAsString(StopPatternTablePathKey),
          AtsSimulationEnvironment::Instance()->PluginParameters().UserNumberFormat()) {}

ProtectionComparison TypeSTController::ReceiveScs(const AtsBeaconData& beaconData, TypeSController& sLogic) {
    const AtsSimulationStates& states = AtsSimulationEnvironment::Instance()->CurrentStates();
    // Create has to come before the limit is read, and Reset may follow only once the limit is
    // held in its own variable.
    StopPattern.Create(states.Location(), static_cast<double>(beaconData.Distance), 0.0);
    float limit = StopPattern.IndicatedVelocityF();
    float speed = states.AbsoluteVelocityFromDeltaLocation();
    bool reached = speed >= limit;
    if (reached) sLogic.RunImmediately();
    AtsDebug::LogInfo("TypeSTController: ReceiveScs: Limit: ", limit, "km/h, Actual: ", speed, "km/h");
    StopPattern.Reset();
    return {speed, limit, reached};
}
