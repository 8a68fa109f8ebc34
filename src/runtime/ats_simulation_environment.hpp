#pragma once
// The one shared object of the runtime: owns the state behaviours see, creates
// and orders the behaviours, and turns host calls into behaviour calls.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "runtime/ats_plugin_parameters.hpp"
#include "runtime/ats_behaviour.hpp"
#include "runtime/ats_bus.hpp"
#include "runtime/ats_control_handle.hpp"
#include "runtime/ats_fail_safe_outputs.hpp"
#include "runtime/ats_io_array.hpp"
#include "runtime/ats_key_states.hpp"
#include "runtime/ats_records.hpp"
#include "runtime/ats_simulation_states.hpp"

class AtsSimulationEnvironment final {
public:
    using ControlHandleType = ::ControlHandleType;

    // The current environment, or null before the first Load and after Dispose.
    static AtsSimulationEnvironment* Instance() { return _instance.get(); }

    AtsSimulationEnvironment(const AtsSimulationEnvironment&) = delete;
    AtsSimulationEnvironment& operator=(const AtsSimulationEnvironment&) = delete;
    ~AtsSimulationEnvironment();

    const int32_t LowestPriority = 1000000;
    AtsBus Bus;
    AtsNamedIoArray PanelOperations;
    AtsNamedIoArray SoundOperations;
    // What the arrays show once the module is in its fail-safe state; behaviours
    // fill it when they know their element numbers.
    AtsFailSafeOutputs FailSafeOutputs;

    // Absent until the first SetVehicleSpec.
    AtsControlHandle* ControlHandle() { return _controlHandle ? &*_controlHandle : nullptr; }
    const AtsControlHandle* ControlHandle() const { return _controlHandle ? &*_controlHandle : nullptr; }

    const AtsSimulationStates& LastStates() const { return _lastStates; }
    const AtsSimulationStates& CurrentStates() const { return _currentStates; }
    const AtsKeyStates& LastKeyStates() const { return _lastKeyStates; }
    const AtsKeyStates& CurrentKeyStates() const { return _currentKeyStates; }

    // min(max(1, current time - last time), MaximumDeltaTime), times subtracted with wrapping.
    // Inline, so that the 32-bit build passes no double through the x87 stack in a frame.
    double DeltaTime() const { return std::min(std::max(1.0, _timeStep), MaximumDeltaTime); }
    float DeltaTimeF() const { return static_cast<float>(DeltaTime()); }

    bool WasJustInitialized() const { return _wasJustInitialized; }

    const AtsPluginParameters& PluginParameters() const { return _pluginParameters; }

    // The behaviours in dispatch order.
    const std::vector<std::unique_ptr<IAtsBehaviour>>& Behaviours() const { return _behaviourArray; }

private:
    friend struct AtsCore;
    friend struct AtsSimulationEnvironmentAccess;  // tests

    explicit AtsSimulationEnvironment(AtsBehaviourRegistry registry);

    static AtsSimulationEnvironment& CreateInstance(AtsBehaviourRegistry registry);
    static void DisposeInstance();

    void OnLoad();
    void OnDispose();
    void OnVehicleSpecPresented(const AtsVehicleSpec& vehicleSpec);
    void OnInitialize(int32_t initialHandlePosition);
    void OnDoorStateChanged(bool isClosed);
    void OnKeyPress(int32_t keyIndex);
    void OnKeyRelease(int32_t keyIndex);
    void OnHornBlew(int32_t hornIndex);
    void OnControlHandleMoved(int32_t position, ControlHandleType controlHandleType);
    void OnSignalChanged(int32_t signalIndex);
    void OnBeaconDataReceived(const AtsBeaconData& beaconData);
    void OnUpdate(AtsHandles& vehicleOperations, const AtsVehicleState& vehicleState, int32_t* panelArray,
                  int32_t* soundArray);

    void UpdateVelocityFromDeltaLocation();
    // Current time - last time in ms, subtracted with wrapping; kept in _timeStep by each frame.
    double RawTimeStep() const {
        auto difference = static_cast<uint32_t>(_currentStates.SimulationTime()) -
                          static_cast<uint32_t>(_lastStates.SimulationTime());
        return static_cast<double>(static_cast<int32_t>(difference));
    }

    static inline std::unique_ptr<AtsSimulationEnvironment> _instance;

    AtsBehaviourRegistry _registry;
    std::vector<std::unique_ptr<IAtsBehaviour>> _behaviourArray;
    AtsSimulationStates _lastStates;
    AtsSimulationStates _currentStates;
    AtsKeyStates _lastKeyStates;
    AtsKeyStates _currentKeyStates;
    // RawTimeStep of the latest frame (the states change only in frames), for
    // the several DeltaTime reads of each frame.
    double _timeStep = 0.0;

public:
    // Upper bound of DeltaTime; behaviours may change it.
    double MaximumDeltaTime = 1000.0;

private:
    std::optional<AtsControlHandle> _controlHandle;
    bool _wasJustInitialized = false;
    // Last: reading the parameter file is the final step of construction.
    AtsPluginParameters _pluginParameters;
};

namespace AtsSimulationEnvironmentExtensions {
bool IsPressedKey(const AtsSimulationEnvironment& self, AtsKey keyType);
bool IsTriggeredKey(const AtsSimulationEnvironment& self, AtsKey keyType);
bool IsReleasedKey(const AtsSimulationEnvironment& self, AtsKey keyType);
}  // namespace AtsSimulationEnvironmentExtensions
