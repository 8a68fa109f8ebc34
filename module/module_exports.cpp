// The 16 entry points the host calls, by name and by ordinals 1 to 16 in this
// order. Each forwards to AtsCore, which lets no error out.
#include "module/module_behaviours.hpp"
#include "module/module_export.hpp"
#include "runtime/ats_core.hpp"

extern "C" {
ATS_EXPORT void ATS_CALL Load() { AtsCore::Load(ModuleBehaviours()); }
ATS_EXPORT void ATS_CALL Dispose() { AtsCore::Dispose(); }
ATS_EXPORT int32_t ATS_CALL GetPluginVersion() { return AtsCore::GetPluginVersion(); }
ATS_EXPORT void ATS_CALL SetVehicleSpec(AtsVehicleSpec vehicleSpec) { AtsCore::SetVehicleSpec(vehicleSpec); }
ATS_EXPORT void ATS_CALL Initialize(int32_t initialHandlePosition) { AtsCore::Initialize(initialHandlePosition); }
ATS_EXPORT AtsHandles ATS_CALL Elapse(AtsVehicleState vehicleState, int32_t* panel, int32_t* sound) {
    return AtsCore::Elapse(vehicleState, panel, sound);
}
ATS_EXPORT void ATS_CALL SetPower(int32_t handlePosition) { AtsCore::SetPower(handlePosition); }
ATS_EXPORT void ATS_CALL SetBrake(int32_t handlePosition) { AtsCore::SetBrake(handlePosition); }
ATS_EXPORT void ATS_CALL SetReverser(int32_t handlePosition) { AtsCore::SetReverser(handlePosition); }
ATS_EXPORT void ATS_CALL KeyDown(int32_t keyIndex) { AtsCore::KeyDown(keyIndex); }
ATS_EXPORT void ATS_CALL KeyUp(int32_t keyIndex) { AtsCore::KeyUp(keyIndex); }
ATS_EXPORT void ATS_CALL HornBlow(int32_t hornIndex) { AtsCore::HornBlow(hornIndex); }
ATS_EXPORT void ATS_CALL DoorOpen() { AtsCore::DoorOpen(); }
ATS_EXPORT void ATS_CALL DoorClose() { AtsCore::DoorClose(); }
ATS_EXPORT void ATS_CALL SetSignal(int32_t signalIndex) { AtsCore::SetSignal(signalIndex); }
ATS_EXPORT void ATS_CALL SetBeaconData(AtsBeaconData beaconData) { AtsCore::SetBeaconData(beaconData); }
}
