#include "runtime/ats_core.hpp"

#include <exception>
#include <optional>
#include <string>

#include "platform/fault_report.hpp"
#include "runtime/ats_debug.hpp"
#include "runtime/ats_log_file.hpp"
#include "runtime/ats_simulation_environment.hpp"

namespace {
struct BoundaryState {
    bool FailSafe = false;
    std::optional<AtsVehicleSpec> LatestSpec;
};

BoundaryState& Boundary() {
    static BoundaryState state;
    return state;
}

void EnterFailSafe(const char* exportName, std::string_view message) {
    Boundary().FailSafe = true;
    std::string text = std::string("AtsCore: ") + exportName + ": " + std::string(message);
    AtsDebug::Log(text, LogLevelType::Error);
    platform::ReportFault(text);
}

// Runs action and turns any error into the fail-safe state.
template <class Action> void Guard(const char* exportName, Action&& action) noexcept {
    try {
        action();
    } catch (const std::exception& error) {
        try { EnterFailSafe(exportName, error.what()); } catch (...) { Boundary().FailSafe = true; }
    } catch (...) {
        try { EnterFailSafe(exportName, "Unknown error."); } catch (...) { Boundary().FailSafe = true; }
    }
}

// The environment that events go to: none before Load, after Dispose and in the fail-safe state.
AtsSimulationEnvironment* Target() { return Boundary().FailSafe ? nullptr : AtsSimulationEnvironment::Instance(); }
}  // namespace


bool AtsCore::IsFailSafe() { return Boundary().FailSafe; }

AtsHandles AtsCore::FailSafeHandles() {
    AtsHandles handles{};
    int32_t brakeNotches = Boundary().LatestSpec ? Boundary().LatestSpec->BrakeNotches : 0;
    handles.Brake = static_cast<int32_t>(static_cast<uint32_t>(brakeNotches) + 1u);
    auto* environment = AtsSimulationEnvironment::Instance();
    if (environment != nullptr && environment->ControlHandle() != nullptr)
        handles.Reverser = environment->ControlHandle()->OrderedReverserPosition();
    return handles;
}

void AtsCore::Load(AtsBehaviourRegistry registry) {
    Guard("Load", [&] {
        AtsLogFile::Stop();
        AtsDebug::LogInfo("Called: Load()");
        Boundary().FailSafe = false;
        AtsSimulationEnvironment::DisposeInstance();
        try {
            AtsSimulationEnvironment* environment = nullptr;
            try {
                environment = &AtsSimulationEnvironment::CreateInstance(registry);
            } catch (...) {
                // The parameter file did not parse; its log settings may still be readable.
                AtsLogFile::StartFromParameterText();
                throw;
            }
            AtsLogFile::Start(environment->PluginParameters());
            environment->OnLoad();
        } catch (...) {
            AtsSimulationEnvironment::DisposeInstance();
            throw;
        }
    });
}

void AtsCore::Dispose() {
    Guard("Dispose", [] {
        AtsDebug::LogInfo("Called: Dispose()");
        auto* environment = AtsSimulationEnvironment::Instance();
        if (environment == nullptr) return;
        struct DropAtEnd {
            ~DropAtEnd() { AtsSimulationEnvironment::DisposeInstance(); }
        } drop;
        // Also in the fail-safe state: behaviours release what they hold (audio
        // device, buffers) before the host unloads the module.
        environment->OnDispose();
    });
    AtsLogFile::Stop();
}

void AtsCore::SetVehicleSpec(AtsVehicleSpec vehicleSpec) {
    Guard("SetVehicleSpec", [&] {
        AtsDebug::LogInfo("Called: SetVehicleSpec()");
        Boundary().LatestSpec = vehicleSpec;
        if (auto* environment = Target()) environment->OnVehicleSpecPresented(vehicleSpec);
    });
}

void AtsCore::Initialize(int32_t initialHandlePosition) {
    Guard("Initialize", [&] {
        AtsDebug::LogInfo("Called: Initialize()");
        if (auto* environment = Target()) environment->OnInitialize(initialHandlePosition);
    });
}

AtsHandles AtsCore::Elapse(AtsVehicleState vehicleState, int32_t* panel, int32_t* sound) {
    AtsHandles handles{};
    bool ran = false;
    Guard("Elapse", [&] {
        auto* environment = Target();
        if (environment == nullptr || environment->ControlHandle() == nullptr) return;
        environment->OnUpdate(handles, vehicleState, panel, sound);
        ran = true;
    });
    if (!ran) {
        try { handles = FailSafeHandles(); } catch (...) { handles = AtsHandles{1, 0, 0, 0}; }
    }
    return handles;
}

void AtsCore::MoveHandle(const char* exportName, int32_t position, ControlHandleType type) {
    Guard(exportName, [&] {
        AtsDebug::LogInfo("Called: ", exportName, "()");
        auto* environment = Target();
        if (environment != nullptr && environment->ControlHandle() != nullptr)
            environment->OnControlHandleMoved(position, type);
    });
}

void AtsCore::SetPower(int32_t handlePosition) { MoveHandle("SetPower", handlePosition, ControlHandleType::Power); }
void AtsCore::SetBrake(int32_t handlePosition) { MoveHandle("SetBrake", handlePosition, ControlHandleType::Brake); }
void AtsCore::SetReverser(int32_t handlePosition) {
    MoveHandle("SetReverser", handlePosition, ControlHandleType::Reverser);
}

void AtsCore::KeyDown(int32_t keyIndex) {
    Guard("KeyDown", [&] {
        if (auto* environment = Target()) environment->OnKeyPress(keyIndex);
    });
}

void AtsCore::KeyUp(int32_t keyIndex) {
    Guard("KeyUp", [&] {
        if (auto* environment = Target()) environment->OnKeyRelease(keyIndex);
    });
}

void AtsCore::HornBlow(int32_t hornIndex) {
    Guard("HornBlow", [&] {
        if (auto* environment = Target()) environment->OnHornBlew(hornIndex);
    });
}

void AtsCore::DoorOpen() {
    Guard("DoorOpen", [] {
        AtsDebug::LogInfo("Called: DoorOpen()");
        if (auto* environment = Target()) environment->OnDoorStateChanged(false);
    });
}

void AtsCore::DoorClose() {
    Guard("DoorClose", [] {
        AtsDebug::LogInfo("Called: DoorClose()");
        if (auto* environment = Target()) environment->OnDoorStateChanged(true);
    });
}

void AtsCore::SetSignal(int32_t signalIndex) {
    Guard("SetSignal", [&] {
        AtsDebug::LogInfo("Called: SetSignal()");
        if (auto* environment = Target()) environment->OnSignalChanged(signalIndex);
    });
}

void AtsCore::SetBeaconData(AtsBeaconData beaconData) {
    Guard("SetBeaconData", [&] {
        AtsDebug::LogInfo("Called: SetBeaconData()");
        if (auto* environment = Target()) environment->OnBeaconDataReceived(beaconData);
    });
}
