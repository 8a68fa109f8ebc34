#pragma once
// The S-type automatic train stop: chime relay BpR, warning relay UR and
// emergency relay EmR, an acknowledgement timer and a start-up window after
// every run start. The owner sets the inputs, then calls Update once per frame.
#include "protection/protection_decision.hpp"
#include "base/ats_debug.hpp"
#include "runtime/ats_records.hpp"
#include "runtime/ats_simulation_environment.hpp"

class TypeSController {
public:
    TypeSController() { Initialize(); }

    // Run start: relays off, timers 0. The next Update is an all-off first frame.
    void Initialize();
    // Warning: chime and warning relays on, acknowledgement timer restarted.
    void ReceiveS();
    // Speed check with warning: Optional is the limit in km/h.
    ProtectionComparison ReceiveSForSpeedLimit(const AtsBeaconData& beaconData);
    // Immediate stop: all three relays on.
    void RunImmediately();
    // Moves the controller past its first frame and start-up window.
    void SkipInitialization() { _upTime = 100000.0; }

    void Update() { Update(AtsSimulationEnvironment::Instance()->DeltaTime()); }
    // The frame, with the environment's DeltaTime as its caller has it at hand.
    void Update(double deltaTime);

    double UpTime() const { return _upTime; }
    double URTimer() const { return _urTimer; }
    bool EmR() const { return _emR; }
    bool UR() const { return _uR; }

    // Set in the frame in which the emergency relay picks up because the
    // warning went unacknowledged; the owner clears it once it has told why.
    bool Unacknowledged() const { return _unacknowledged; }
    void ClearUnacknowledged() { _unacknowledged = false; }
    // Whether line A4 was live, and the S key held, in any frame of the warning so far.
    bool LineA4LiveDuringWarning() const { return _a4Live; }
    bool KeySHeldDuringWarning() const { return _sHeld; }

    bool OutApplyBrake() const { return _outApplyBrake; }
    bool OutBell() const { return _outBell; }
    bool OutChime() const { return _outChime; }
    bool OutWhiteLamp() const { return _outWhiteLamp; }
    bool OutRedLamp() const { return _outRedLamp; }

    // Acknowledgement button: white lamp off; with line A4 it releases UR.
    bool InAtsCPb = false;
    // Reset switch: releases UR and EmR.
    bool InAtsReSw = false;
    // Chime-stop button: releases BpR once UR and EmR are off.
    bool InAtsWrPb = false;
    // Line A4 live.
    bool InA4 = false;

    static constexpr double AcknowledgementTime = 5000.0;
    static constexpr double StartUpTime = 2000.0;

private:
    double _urTimer = 0.0;
    bool _bpR = false;
    bool _uR = false;
    bool _emR = false;
    double _upTime = 0.0;
    bool _outApplyBrake = false;
    bool _outBell = false;
    bool _outChime = false;
    bool _outWhiteLamp = false;
    bool _outRedLamp = false;
    bool _unacknowledged = false;
    bool _a4Live = false;
    bool _sHeld = false;
};

// Inline: the frame runs it on its checked and on its unchecked path.
inline void TypeSController::Update(double deltaTime) {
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
            if (!_emR) {
                AtsDebug::LogInfo("TypeSController: URTimer: ", _urTimer, ", EmR=true");
                _unacknowledged = true;
            }
            _emR = true;
        }
        _urTimer += deltaTime;
        _a4Live |= InA4;
        _sHeld |= InAtsCPb;
    }

    if (InAtsCPb) {
        _outWhiteLamp = false;
        if (InA4 && !_emR) _uR = false;
    }
    if (InAtsWrPb && !_uR && !_emR) _bpR = false;
    if (InAtsReSw) {
        _uR = false;
        _emR = false;
        _unacknowledged = false;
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
