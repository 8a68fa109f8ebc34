#pragma once
// Example behaviour: smooths the vehicle's speed and publishes it on the value
// bus, for other behaviours (or a cab display behaviour) to read. Copy it as a
// starting point for your own behaviour; it is not part of the shipped module.
//
// What it shows:
//   - Awake declares bus values and keeps the entries: a lookup returns the
//     stored entry, valid for the life of the bus, so Update needs no lookup.
//   - Update feeds a first-order lag (AtsOperationDelay) with the speed the
//     runtime derives from the change of location, steps it with the
//     environment's DeltaTime (milliseconds) and writes the result to the bus.
//   - Awake reads an optional key of PluginParameters.txt with a default.
//   - Nothing on the frame path allocates.
//
// Settings (PluginParameters.txt, the module's section):
//   SpeedSmootherTimeConstant = 500   optional: the lag's time constant in ms
//                                     at Load; a value that is not a number
//                                     fails Load.
//
// Bus values:
//   "SpeedSmoother.TimeConstant"   Fp64, default SpeedSmootherTimeConstant
//                                  (500.0): the lag's time constant in ms;
//                                  anyone may change it.
//   "SpeedSmoother.SmoothedSpeed"  Fp64, default 0.0: the smoothed speed in
//                                  km/h, written every frame.
//
// To ship it, register it in the module's behaviour registry:
//     AtsBehaviourClass::Of<SpeedSmootherBehaviour>("SpeedSmoother")
#include <string_view>

#include "runtime/ats_behaviour.hpp"
#include "runtime/ats_bus.hpp"
#include "signal_processing/ats_operation_delay.hpp"

class SpeedSmootherBehaviour : public AtsBehaviourBase {
public:
    // Behaviours run in ascending order of Priority; one that declares none
    // takes LowestPriority (1000000) and so runs after this one.
    static constexpr int32_t Priority = 100;

    static constexpr std::string_view TimeConstantSetting = "SpeedSmootherTimeConstant";
    static constexpr std::string_view TimeConstantKey = "SpeedSmoother.TimeConstant";
    static constexpr std::string_view SmoothedSpeedKey = "SpeedSmoother.SmoothedSpeed";
    static constexpr double DefaultTimeConstant = 500.0;

    void Awake(AtsSimulationEnvironment& environment) override;
    void OnStart(AtsInitialHandlePosition initialHandlePosition) override;
    void Update() override;

private:
    AtsSimulationEnvironment* _environment = nullptr;
    // Entries of the environment's bus, which outlives every behaviour.
    ValueSet* _timeConstant = nullptr;
    ValueSet* _smoothedSpeed = nullptr;
    AtsOperationDelay _speed{0.0};
};
