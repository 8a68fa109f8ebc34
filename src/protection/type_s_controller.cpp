#include "protection/type_s_controller.hpp"

#include "runtime/ats_debug.hpp"
#include "runtime/ats_simulation_environment.hpp"

void TypeSController::Initialize() {
    _urTimer = 0.0;
    _upTime = 0.0;
    _bpR = false;
    _uR = false;
    _emR = false;
}

void TypeSController::ReceiveS() {
    AtsDebug::LogInfo("TypeSController: Called: ReceiveLong()");
    _bpR = true;
    _uR = true;
    _urTimer = 0.0;
}

void TypeSController::ReceiveSForSpeedLimit(const AtsBeaconData& beaconData) {
    float speed = AtsSimulationEnvironment::Instance()->CurrentStates().AbsoluteVelocityFromDeltaLocation();
    AtsDebug::LogInfo("TypeSController: ReceiveSForSpeedLimit: Limit: ", beaconData.Optional, "km/h, Actual: ", speed,
                      "km/h");
    // Reaching the limit counts; a NaN on either side compares false.
    if (speed >= static_cast<float>(beaconData.Optional)) ReceiveS();
}

void TypeSController::RunImmediately() {
    AtsDebug::LogInfo("TypeSController: Called: RunImmediately()");
    _bpR = true;
    _uR = true;
    _emR = true;
}

void TypeSController::Update() {
    double deltaTime = AtsSimulationEnvironment::Instance()->DeltaTime();

    if (_upTime == 0.0) {
        _outApplyBrake = false;
        _outBell = false;
        _outChime = false;
        _outWhiteLamp = false;
        _outRedLamp = false;
        _upTime += deltaTime;
        return;
    }

    _outWhiteLamp = true;
    if (_upTime > 0.0 && _upTime < StartUpTime) _bpR = true;

    if (_bpR && _uR) {
        // The test sees the time gathered up to the previous frame.
        if (_urTimer >= AcknowledgementTime) {
            if (!_emR) AtsDebug::LogInfo("TypeSController: URTimer: ", _urTimer, ", EmR=true");
            _emR = true;
        }
        _urTimer += deltaTime;
    }

    if (InAtsCPb) {
        _outWhiteLamp = false;
        if (InA4 && !_emR) _uR = false;
    }
    if (InAtsWrPb && !_uR && !_emR) _bpR = false;
    if (InAtsReSw) {
        _uR = false;
        _emR = false;
    }

    _outBell = _uR || _upTime < StartUpTime;
    _outChime = _bpR;
    _outApplyBrake = _emR;
    if (_outBell) {
        _outWhiteLamp = false;
        _outRedLamp = true;
    } else {
        _outRedLamp = false;
    }
    _upTime += deltaTime;
}
