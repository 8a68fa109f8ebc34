/*
 * Calls a loaded module through a table of function pointers: the constructor loads the library
 * and fills the table by export name, and the calls after that pass their arguments and results
 * through unchanged. The pointers hold only while the library is loaded, so the object owns both.
 * No order of calls is enforced here; the caller has to call Load before running frames and
 * Dispose before letting the object go.
 */
#include "tools/host/host_module.hpp"

#include <stdexcept>

#include "platform/dynamic_library.hpp"

// The module's calling convention: stdcall on 32-bit Windows. An attribute
// cannot be handed around by a function, so this stays a macro.
#if defined(_WIN32) && defined(__i386__)
#define HOST_CALL __stdcall
#else
#define HOST_CALL
#endif

// The signatures must match the module's exports exactly. Addresses found by name carry no type,
// so a wrong parameter list or calling convention would still build and then break at the call.
struct HostModule::Exports {
    void(HOST_CALL* Load)();
    void(HOST_CALL* Dispose)();
    int32_t(HOST_CALL* GetPluginVersion)();
    void(HOST_CALL* SetVehicleSpec)(AtsVehicleSpec);
    void(HOST_CALL* Initialize)(int32_t);
    AtsHandles(HOST_CALL* Elapse)(AtsVehicleState, int32_t*, int32_t*);
    void(HOST_CALL* SetPower)(int32_t);
    void(HOST_CALL* SetBrake)(int32_t);
    void(HOST_CALL* SetReverser)(int32_t);
    void(HOST_CALL* KeyDown)(int32_t);
    void(HOST_CALL* KeyUp)(int32_t);
    void(HOST_CALL* HornBlow)(int32_t);
    void(HOST_CALL* DoorOpen)();
    void(HOST_CALL* DoorClose)();
    void(HOST_CALL* SetSignal)(int32_t);
    void(HOST_CALL* SetBeaconData)(AtsBeaconData);
};

namespace {
// Function is deduced from the field that receives the address, so the cast follows the
// declaration in Exports and only the name has to be matched by hand.
template <class Function> void Find(const platform::DynamicLibrary& library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(library.Function(name));
}
}  // namespace

HostModule::HostModule(const std::string& path)
    : _library(std::make_unique<platform::DynamicLibrary>(path)), _exports(std::make_unique<Exports>()) {
    // If a lookup throws, both members are already built and are destroyed again, so no
    // half-filled object is left.
    Exports& e = *_exports;
    Find(*_library, "Load", e.Load);
    Find(*_library, "Dispose", e.Dispose);
    Find(*_library, "GetPluginVersion", e.GetPluginVersion);
    Find(*_library, "SetVehicleSpec", e.SetVehicleSpec);
    Find(*_library, "Initialize", e.Initialize);
    Find(*_library, "Elapse", e.Elapse);
    Find(*_library, "SetPower", e.SetPower);
    Find(*_library, "SetBrake", e.SetBrake);
    Find(*_library, "SetReverser", e.SetReverser);
    Find(*_library, "KeyDown", e.KeyDown);
    Find(*_library, "KeyUp", e.KeyUp);
    Find(*_library, "HornBlow", e.HornBlow);
    Find(*_library, "DoorOpen", e.DoorOpen);
    Find(*_library, "DoorClose", e.DoorClose);
    Find(*_library, "SetSignal", e.SetSignal);
    Find(*_library, "SetBeaconData", e.SetBeaconData);
}

// Defaulted here, where DynamicLibrary and Exports are complete types; unique_ptr cannot delete an
// incomplete one, so the header can only declare it. The table goes first, then the library.
HostModule::~HostModule() = default;

void HostModule::Load() { _exports->Load(); }
void HostModule::Dispose() { _exports->Dispose(); }
int32_t HostModule::GetPluginVersion() { return _exports->GetPluginVersion(); }
void HostModule::SetVehicleSpec(AtsVehicleSpec spec) { _exports->SetVehicleSpec(spec); }
void HostModule::Initialize(int32_t initialHandlePosition) { _exports->Initialize(initialHandlePosition); }
// Both arrays stay the caller's; the callers here pass AtsArrayLength elements for each and keep
// them from frame to frame.
AtsHandles HostModule::Elapse(AtsVehicleState state, int32_t* panel, int32_t* sound) {
    return _exports->Elapse(state, panel, sound);
}
void HostModule::SetPower(int32_t handlePosition) { _exports->SetPower(handlePosition); }
void HostModule::SetBrake(int32_t handlePosition) { _exports->SetBrake(handlePosition); }
void HostModule::SetReverser(int32_t handlePosition) { _exports->SetReverser(handlePosition); }
void HostModule::KeyDown(int32_t keyIndex) { _exports->KeyDown(keyIndex); }
void HostModule::KeyUp(int32_t keyIndex) { _exports->KeyUp(keyIndex); }
void HostModule::HornBlow(int32_t hornIndex) { _exports->HornBlow(hornIndex); }
void HostModule::DoorOpen() { _exports->DoorOpen(); }
void HostModule::DoorClose() { _exports->DoorClose(); }
void HostModule::SetSignal(int32_t signalIndex) { _exports->SetSignal(signalIndex); }
void HostModule::SetBeaconData(AtsBeaconData beaconData) { _exports->SetBeaconData(beaconData); }
