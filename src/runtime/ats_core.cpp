#include "runtime/ats_core.hpp"

#include <exception>
#include <optional>
#include <string>

#include "platform/fault_report.hpp"
#include "platform/file_identity.hpp"
#include "platform/floating_point_scope.hpp"
#include "base/ats_debug.hpp"
#include "runtime/ats_log_file.hpp"
#include "runtime/ats_simulation_environment.hpp"

namespace {
struct BoundaryState {
    bool FailSafe = false;
    std::optional<AtsVehicleSpec> LatestSpec;
    // The driver's reverser: the latest SetReverser since the latest SetVehicleSpec,
    // kept here too so that fail-safe frames follow the driver.
    int32_t DriverReverser = 0;
    // What fail-safe frames write into the arrays: taken from the environment
    // when the fault strikes, empty when the behaviours had not named their elements.
    AtsFailSafeOutputs Outputs;
};

BoundaryState& Boundary() {
    static BoundaryState state;
    return state;
}

// Keeps the current environment's fail-safe outputs (a fault in Load drops the environment).
void KeepFailSafeOutputs() noexcept {
    if (const auto* environment = AtsSimulationEnvironment::Instance())
        Boundary().Outputs = environment->FailSafeOutputs;
}

void EnterFailSafe(const char* exportName, std::string_view message) {
    Boundary().FailSafe = true;
    KeepFailSafeOutputs();
    std::string text = std::string("AtsCore: ") + exportName + ": " + std::string(message);
    AtsDebug::Log(text, LogLevelType::Error);
    platform::ReportFault(text);
}

// Runs action and turns any error into the fail-safe state.
template <class Action>
void Catch(const char* exportName, Action&& action) noexcept {
    try {
        action();
    } catch (const std::exception& error) {
        try {
            EnterFailSafe(exportName, error.what());
        } catch (...) {
            Boundary().FailSafe = true;
        }
    } catch (...) {
        try {
            EnterFailSafe(exportName, "Unknown error.");
        } catch (...) {
            Boundary().FailSafe = true;
        }
    }
}

// An event's body: with the module's own floating-point state, no error let out.
// Events may run the C runtime's x87 code (numbers read at Load, numbers in log
// lines), so they set the x87 state as well; frames do not (see Elapse).
template <class Action>
void Guard(const char* exportName, Action&& action) noexcept {
    platform::FloatingPointScope floatingPoint;
    platform::X87Scope x87;
    Catch(exportName, action);
}

// The environment that events go to: none before Load, after Dispose and in the fail-safe state.
AtsSimulationEnvironment* Target() { return Boundary().FailSafe ? nullptr : AtsSimulationEnvironment::Instance(); }
}  // namespace

bool AtsCore::IsFailSafe() { return Boundary().FailSafe; }

AtsHandles AtsCore::FailSafeHandles() noexcept {
    AtsHandles handles{};
    int32_t brakeNotches = Boundary().LatestSpec ? Boundary().LatestSpec->BrakeNotches : 0;
    handles.Brake = AtsControlHandle::EmergencyBrakeOf(brakeNotches);
    handles.Reverser = Boundary().DriverReverser;
    return handles;
}

void AtsCore::Load(AtsBehaviourRegistry registry) {
    AtsLogFile::Stop();
    // The log file is checked against every file this Load reads, and opens after them.
    platform::ForgetFilesRead();
    Guard("Load", [&] {
        AtsDebug::LogInfo("Called: Load()");
        Boundary().FailSafe = false;
        Boundary().Outputs.Clear();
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
            KeepFailSafeOutputs();
            AtsSimulationEnvironment::DisposeInstance();
            throw;
        }
    });
    AtsLogFile::Open();
}

void AtsCore::Dispose() {
    Guard("Dispose", [] {
        AtsDebug::LogInfo("Called: Dispose()");
        // After Dispose, as before Load, frames write nothing.
        Boundary().Outputs.Clear();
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
        Boundary().DriverReverser = 0;  // a new handle model starts with every position at 0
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
    // The frame's own arithmetic is SSE only; a behaviour that calls the C
    // runtime's math in a frame sets the x87 state around that call.
    platform::FloatingPointScope floatingPoint;
    if (auto* environment = Target(); environment != nullptr && environment->ControlHandle() != nullptr) {
        AtsHandles handles;
        bool ran = false;
        Catch("Elapse", [&] {
            environment->OnUpdate(handles, vehicleState, panel, sound);
            ran = true;
        });
        if (ran) return handles;
    }
    return FailSafeFrame(panel, sound);
}

AtsHandles AtsCore::FailSafeFrame(int32_t* panel, int32_t* sound) noexcept {
    if (Boundary().FailSafe) Boundary().Outputs.WriteTo(panel, sound);
    return FailSafeHandles();
}

void AtsCore::MoveHandle(const char* exportName, int32_t position, ControlHandleType type) {
    Guard(exportName, [&] {
        AtsDebug::LogInfo("Called: ", exportName, "()");
        if (type == ControlHandleType::Reverser) Boundary().DriverReverser = position;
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
