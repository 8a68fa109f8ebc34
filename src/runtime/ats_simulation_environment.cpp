/*
 * Runs the life of the environment: creation, loading, host events, frames and disposal. OnLoad
 * has to come before the events, because an empty behaviour list lets them pass unnoticed, and
 * OnVehicleSpecPresented before handle moves and frames, which throw without a control handle.
 * Events update the current state or go straight to the behaviours; OnUpdate then takes in the
 * vehicle record, runs the behaviours and returns the control handle's operation. Last and current
 * copies of the states let behaviours detect changes between frames.
 */
#include "runtime/ats_simulation_environment.hpp"

#include <algorithm>

#include "platform/ats_error.hpp"

AtsSimulationEnvironment::AtsSimulationEnvironment(AtsBehaviourRegistry registry) : _registry(registry) {}

AtsSimulationEnvironment::~AtsSimulationEnvironment() = default;

AtsSimulationEnvironment& AtsSimulationEnvironment::CreateInstance(AtsBehaviourRegistry registry) {
    // The new object is complete before it replaces the old one, so a constructor that throws
    // leaves the previous instance in place.
    std::unique_ptr<AtsSimulationEnvironment> created(new AtsSimulationEnvironment(registry));
    _instance = std::move(created);
    return *_instance;
}

void AtsSimulationEnvironment::DisposeInstance() { _instance.reset(); }

void AtsSimulationEnvironment::OnLoad() {
    struct Created {
        int32_t Priority;
        std::unique_ptr<IAtsBehaviour> Behaviour;
    };
    std::vector<Created> created;
    created.reserve(_registry.size());
    // A behaviour without a priority gets 1000000 and so runs after those with smaller numbers:
    // none, 5, 1 is dispatched as 1, 5, none.
    for (const auto& behaviourClass : _registry)
        created.push_back({behaviourClass.Priority.value_or(LowestPriority), behaviourClass.Create()});
    // The sort has to be stable so that behaviours of equal priority keep their registry order.
    std::stable_sort(created.begin(), created.end(),
                     [](const Created& a, const Created& b) { return a.Priority < b.Priority; });
    _behaviourArray.clear();
    _behaviourArray.reserve(created.size());
    for (auto& entry : created) _behaviourArray.push_back(std::move(entry.Behaviour));
    // Awake runs only once the array is complete, so a behaviour can already find the others
    // through Behaviours().
    for (auto& behaviour : _behaviourArray) behaviour->Awake(*this);
}

void AtsSimulationEnvironment::OnDispose() {
    for (auto& behaviour : _behaviourArray) behaviour->OnDestroy();
    _behaviourArray.clear();
}

void AtsSimulationEnvironment::OnVehicleSpecPresented(const AtsVehicleSpec& vehicleSpec) {
    // A repeated specification replaces the control handle and its positions. It exists before
    // OnActivate, so behaviours can use it there.
    _controlHandle.emplace(vehicleSpec);
    for (auto& behaviour : _behaviourArray) behaviour->OnActivate();
}

void AtsSimulationEnvironment::OnInitialize(int32_t initialHandlePosition) {
    // Stays set until the end of the next completed frame, so behaviours see it during that
    // frame's Update.
    _wasJustInitialized = true;
    auto position = static_cast<AtsInitialHandlePosition>(initialHandlePosition);
    for (auto& behaviour : _behaviourArray) behaviour->OnStart(position);
}

void AtsSimulationEnvironment::OnDoorStateChanged(bool isClosed) {
    // Stored first, so a behaviour reading CurrentStates() in its callback sees the new door
    // state.
    _currentStates.SetDoorState(isClosed ? DoorStateType::Close : DoorStateType::Open);
    for (auto& behaviour : _behaviourArray) behaviour->OnDoorStateChanged(_currentStates.DoorState());
}

void AtsSimulationEnvironment::OnKeyPress(int32_t keyIndex) {
    // Indexes outside the key range are ignored. Behaviours get no call for keys; they compare the
    // key states during Update.
    if (AtsKeyStates::IsValidKey(keyIndex))
        _currentKeyStates.At(static_cast<AtsKey>(keyIndex)).SetState(AtsKeyStates::KeyState::StateType::Down);
}

void AtsSimulationEnvironment::OnKeyRelease(int32_t keyIndex) {
    if (AtsKeyStates::IsValidKey(keyIndex))
        _currentKeyStates.At(static_cast<AtsKey>(keyIndex)).SetState(AtsKeyStates::KeyState::StateType::Up);
}

void AtsSimulationEnvironment::OnHornBlew(int32_t hornIndex) {
    auto hornType = static_cast<AtsHornType>(hornIndex);
    for (auto& behaviour : _behaviourArray) behaviour->OnHornBlew(hornType);
}

void AtsSimulationEnvironment::OnControlHandleMoved(int32_t position, ControlHandleType controlHandleType) {
    if (!_controlHandle)
        throw InvalidOperationError("AtsSimulationEnvironment: No vehicle data (SetVehicleSpec) has been presented.");
    // Behaviours are told before the position is stored, so during the callback the control handle
    // still has the previous ordered position.
    for (auto& behaviour : _behaviourArray) behaviour->OnControlHandleMoved(position, controlHandleType);
    _controlHandle->SetOrderedHandlePosition(position, controlHandleType);
}

void AtsSimulationEnvironment::OnSignalChanged(int32_t signalIndex) {
    for (auto& behaviour : _behaviourArray) behaviour->OnSignalChanged(signalIndex);
}

void AtsSimulationEnvironment::OnBeaconDataReceived(const AtsBeaconData& beaconData) {
    for (auto& behaviour : _behaviourArray) behaviour->OnBeaconDataReceived(beaconData);
}

void AtsSimulationEnvironment::OnUpdate(AtsHandles& vehicleOperations, const AtsVehicleState& vehicleState,
                                        int32_t* panelArray, int32_t* soundArray) {
    if (!_controlHandle)
        throw InvalidOperationError("AtsSimulationEnvironment: No vehicle data (SetVehicleSpec) has been presented.");
    PanelOperations.SetSource(panelArray, AtsArrayLength);
    SoundOperations.SetSource(soundArray, AtsArrayLength);
    _lastStates.CopyFrom(_currentStates);
    // On the first frame after OnInitialize both states hold the same record, so a jump to a new
    // location isn't taken for movement: distance and time step are 0.
    if (_wasJustInitialized) _lastStates.SetVehicleState(vehicleState);
    _currentStates.SetVehicleState(vehicleState);
    UpdateVelocityFromDeltaLocation();
    _controlHandle->Update();
    for (auto& behaviour : _behaviourArray) behaviour->Update();
    // Copied after the behaviours have run, unlike the vehicle states: key events arrive between
    // frames, so copying earlier would make both sets equal and hide every press and release from
    // Update.
    _lastKeyStates.CopyFrom(_currentKeyStates);
    vehicleOperations = _controlHandle->Operation();
    _wasJustInitialized = false;
}

void AtsSimulationEnvironment::UpdateVelocityFromDeltaLocation() {
    double dx = _currentStates.Location() - _lastStates.Location();
    _timeStep = RawTimeStep();
    // Metres per millisecond times 3600 gives km/h: 0.5 m in 100 ms is 18. A zero or negative time
    // step keeps the previous speed and avoids dividing by zero.
    if (_timeStep > 0) _currentStates.SetVelocityFromDeltaLocation(static_cast<float>(dx / _timeStep * 3600.0));
}

namespace AtsSimulationEnvironmentExtensions {
bool IsPressedKey(const AtsSimulationEnvironment& self, AtsKey keyType) {
    return self.CurrentKeyStates()[keyType].IsDown();
}
bool IsTriggeredKey(const AtsSimulationEnvironment& self, AtsKey keyType) {
    // True only in the frame after a press, since the last states catch up at that frame's end.
    return self.CurrentKeyStates()[keyType].IsDown() && self.LastKeyStates()[keyType].IsUp();
}
bool IsReleasedKey(const AtsSimulationEnvironment& self, AtsKey keyType) {
    return self.CurrentKeyStates()[keyType].IsUp() && self.LastKeyStates()[keyType].IsDown();
}
}  // namespace AtsSimulationEnvironmentExtensions
