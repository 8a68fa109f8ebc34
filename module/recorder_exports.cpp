// The recorder module's 16 entry points, by name and by ordinals 1 to 16 as the
// protection module's: each hands the call to the recorder, which forwards it
// to the module named in Recorder.txt and records it.
#include "module/module_export.hpp"
#include "tools/recording/recorder.hpp"

using recording::Recorder;

extern "C" {
ATS_EXPORT void ATS_CALL Load() { Recorder::Instance().Load(); }
ATS_EXPORT void ATS_CALL Dispose() { Recorder::Instance().Dispose(); }
ATS_EXPORT int32_t ATS_CALL GetPluginVersion() { return Recorder::Instance().GetPluginVersion(); }
ATS_EXPORT void ATS_CALL SetVehicleSpec(AtsVehicleSpec vehicleSpec) { Recorder::Instance().SetVehicleSpec(vehicleSpec); }
ATS_EXPORT void ATS_CALL Initialize(int32_t initialHandlePosition) {
    Recorder::Instance().Initialize(initialHandlePosition);
}
ATS_EXPORT AtsHandles ATS_CALL Elapse(AtsVehicleState vehicleState, int32_t* panel, int32_t* sound) {
    return Recorder::Instance().Elapse(vehicleState, panel, sound);
}
ATS_EXPORT void ATS_CALL SetPower(int32_t handlePosition) { Recorder::Instance().SetPower(handlePosition); }
ATS_EXPORT void ATS_CALL SetBrake(int32_t handlePosition) { Recorder::Instance().SetBrake(handlePosition); }
ATS_EXPORT void ATS_CALL SetReverser(int32_t handlePosition) { Recorder::Instance().SetReverser(handlePosition); }
ATS_EXPORT void ATS_CALL KeyDown(int32_t keyIndex) { Recorder::Instance().KeyDown(keyIndex); }
ATS_EXPORT void ATS_CALL KeyUp(int32_t keyIndex) { Recorder::Instance().KeyUp(keyIndex); }
ATS_EXPORT void ATS_CALL HornBlow(int32_t hornIndex) { Recorder::Instance().HornBlow(hornIndex); }
ATS_EXPORT void ATS_CALL DoorOpen() { Recorder::Instance().DoorOpen(); }
ATS_EXPORT void ATS_CALL DoorClose() { Recorder::Instance().DoorClose(); }
ATS_EXPORT void ATS_CALL SetSignal(int32_t signalIndex) { Recorder::Instance().SetSignal(signalIndex); }
ATS_EXPORT void ATS_CALL SetBeaconData(AtsBeaconData beaconData) { Recorder::Instance().SetBeaconData(beaconData); }
}
