#pragma once
// A module brought into one steady protection state and then run frame by frame:
// the measured loop of the frame benchmarks and of sfats-drive. Module is any
// type with the 16 entry points as members (HostModule, or an in-process adapter).
#include <array>
#include <cstdint>

#include "runtime/ats_records.hpp"

enum class FrameScenario {
    Idle,     // system up, chime stopped, train running: no warning
    Warning,  // long-range beacon passed: bell, chime and red lamp, timer running
    Braking,  // acknowledgement missed: emergency brake and no traction every frame
};

template <class Module>
class FrameScenarioRun {
public:
    static constexpr AtsVehicleSpec Spec{8, 5, 2, 7, 6};

    FrameScenarioRun(Module& module, FrameScenario scenario) : _module(module), _scenario(scenario) {}

    // After Load: presents the vehicle, starts a run and leads the module into
    // the scenario's state. True when the module shows that state (a module
    // without protection shows only Idle).
    bool Start() {
        _module.SetVehicleSpec(Spec);
        _module.SetReverser(1);
        _module.SetPower(2);
        _module.Initialize(0);
        Frames(150, 20);     // past the 2000 ms start-up
        _module.KeyDown(1);  // A1 stops the chime of the start-up
        Frames(1, 20);
        _module.KeyUp(1);
        Frames(1, 20);
        if (_scenario == FrameScenario::Idle) return _last.Brake == 0 && _last.Power == 2;
        Beacon();
        if (_scenario == FrameScenario::Warning) {
            Frames(1, Step());
            return _last.Brake == 0 && _sound[0] != _silent && _panel[1] == 1;
        }
        Frames(300, 20);  // 6 s without acknowledgement
        return _last.Brake == Spec.BrakeNotches + 1 && _last.Power == 0;
    }

    // One frame of the steady state. The warning lasts 5000 ms of simulation
    // time; frames 1 ms apart and a repeated beacon keep it running.
    AtsHandles Frame() {
        if (++_sinceBeacon == FramesPerRenewal) Renew();
        Advance(Step());
        return _last;
    }

    // For a loop of its own after Start: the vehicle state of the latest frame,
    // the time step of each frame, and Renew after every FramesPerRenewal frames
    // (the warning's beacon again), so that the state lasts.
    static constexpr int FramesPerRenewal = 4000;
    const AtsVehicleState& State() const { return _state; }
    int32_t Step() const { return _scenario == FrameScenario::Warning ? 1 : 20; }
    void Renew() {
        if (_scenario == FrameScenario::Warning) Beacon();
        _sinceBeacon = 0;
    }

    const std::array<int32_t, AtsArrayLength>& Panel() const { return _panel; }
    const std::array<int32_t, AtsArrayLength>& Sound() const { return _sound; }

private:
    static constexpr int32_t _silent = -10000;

    void Beacon() {
        _module.SetBeaconData(AtsBeaconData{0, 0, 600.0f, 0});
        _sinceBeacon = 0;
    }

    void Frames(int count, int32_t step) {
        for (int i = 0; i < count; ++i) Advance(step);
    }

    void Advance(int32_t step) {
        _state.Time = static_cast<int32_t>(static_cast<uint32_t>(_state.Time) + static_cast<uint32_t>(step));
        _state.Speed = 60.0f;
        _state.Location += 60.0 / 3600.0 * step;
        _last = _module.Elapse(_state, _panel.data(), _sound.data());
    }

    Module& _module;
    FrameScenario _scenario;
    AtsVehicleState _state{};
    AtsHandles _last{};
    std::array<int32_t, AtsArrayLength> _panel{};
    std::array<int32_t, AtsArrayLength> _sound{};
    int _sinceBeacon = 0;
};
