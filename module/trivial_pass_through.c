/* The floor for the frame benchmarks: the simplest module a host can load. A
   plain C file with the same 16 exports that keeps the driver's handles and
   returns them from every frame; no runtime, no parameter files, no checks. */
#include "runtime/ats_host_interface.h"

/* The host's records, laid out as in src/runtime/ats_records.hpp. */
typedef struct {
    int32_t BrakeNotches, PowerNotches, AtsNotch, B67Notch, Cars;
} AtsVehicleSpec;
typedef struct {
    double Location;
    float Speed;
    int32_t Time;
    float BcPressure, MrPressure, ErPressure, BpPressure, SapPressure, Current;
} AtsVehicleState;
typedef struct {
    int32_t Type, Signal;
    float Distance;
    int32_t Optional;
} AtsBeaconData;
typedef struct {
    int32_t Brake, Power, Reverser, ConstantSpeed;
} AtsHandles;

/* Each definition below is checked against its declaration. */
#define ATS_DECLARE_EXPORT(ordinal, Name, Result, Parameters, Arguments) ATS_EXPORT Result ATS_CALL Name Parameters;
ATS_HOST_INTERFACE(ATS_DECLARE_EXPORT)

static AtsHandles driver;

ATS_EXPORT void ATS_CALL Load(void) {}
ATS_EXPORT void ATS_CALL Dispose(void) {}
ATS_EXPORT int32_t ATS_CALL GetPluginVersion(void) { return 0x00020000; }
ATS_EXPORT void ATS_CALL SetVehicleSpec(AtsVehicleSpec spec) { (void)spec; }
ATS_EXPORT void ATS_CALL Initialize(int32_t position) { (void)position; }
ATS_EXPORT AtsHandles ATS_CALL Elapse(AtsVehicleState state, int32_t* panel, int32_t* sound) {
    (void)state;
    (void)panel;
    (void)sound;
    return driver;
}
ATS_EXPORT void ATS_CALL SetPower(int32_t position) { driver.Power = position; }
ATS_EXPORT void ATS_CALL SetBrake(int32_t position) { driver.Brake = position; }
ATS_EXPORT void ATS_CALL SetReverser(int32_t position) { driver.Reverser = position; }
ATS_EXPORT void ATS_CALL KeyDown(int32_t key) { (void)key; }
ATS_EXPORT void ATS_CALL KeyUp(int32_t key) { (void)key; }
ATS_EXPORT void ATS_CALL HornBlow(int32_t horn) { (void)horn; }
ATS_EXPORT void ATS_CALL DoorOpen(void) {}
ATS_EXPORT void ATS_CALL DoorClose(void) {}
ATS_EXPORT void ATS_CALL SetSignal(int32_t signal) { (void)signal; }
ATS_EXPORT void ATS_CALL SetBeaconData(AtsBeaconData beacon) { (void)beacon; }
