#include "examples/behaviours/speed_smoother_behaviour.hpp"

#include "runtime/ats_simulation_environment.hpp"

void SpeedSmootherBehaviour::Awake(AtsSimulationEnvironment& environment) {
    _environment = &environment;
    double timeConstant =
        environment.PluginParameters().GetParameterAsFp64OrDefault(TimeConstantSetting, DefaultTimeConstant);
    // Add returns false when another behaviour declared the key first; the
    // entry then keeps that behaviour's default, and both share it.
    environment.Bus.AddFp64(TimeConstantKey, timeConstant);
    environment.Bus.AddFp64(SmoothedSpeedKey, 0.0);
    _timeConstant = &environment.Bus[TimeConstantKey];
    _smoothedSpeed = &environment.Bus[SmoothedSpeedKey];
}

void SpeedSmootherBehaviour::OnStart(AtsInitialHandlePosition) {
    // A new run: start again from standstill. The first step after a reset
    // yields the reset value; the lag then follows the speed.
    _speed.Reset(0.0);
    _smoothedSpeed->ResetToDefaultValue();
}

void SpeedSmootherBehaviour::Update() {
    const AtsSimulationEnvironment& environment = *_environment;
    _speed.SetTp(_timeConstant->AsFp64());
    _speed.SetU(environment.CurrentStates().VelocityFromDeltaLocation());
    _speed.Calculate(environment.DeltaTime());
    _smoothedSpeed->SetAsFp64(_speed.Y());
}
