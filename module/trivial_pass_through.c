/* The floor for the frame benchmarks: the simplest module a host can load. A
   plain C file with the same 16 exports that keeps the driver's handles and
   returns them from every frame; no runtime, no parameter files, no checks. */
#include <stdint.h>

#if defined(_WIN32)
#define TRIVIAL_EXPORT __attribute__((used))
#define TRIVIAL_CALL __stdcall
#else
#define TRIVIAL_EXPORT __attribute__((visibility("default")))
#define TRIVIAL_CALL
#endif

/* The host's records, laid out as in src/runtime/ats_records.hpp. */
typedef struct {
    int32_t BrakeNotches, PowerNotches, AtsNotch, B67Notch, Cars;
} VehicleSpec;
typedef struct {
    double Location;
    float Speed;
    int32_t Time;
    float BcPressure, MrPressure, ErPressure, BpPressure, SapPressure, Current;
} VehicleState;
typedef struct {
    int32_t Type, Signal;
    float Distance;
    int32_t Optional;
} BeaconData;
typedef struct {
    int32_t Brake, Power, Reverser, ConstantSpeed;
} Handles;

static Handles driver;

TRIVIAL_EXPORT void TRIVIAL_CALL Load(void) {}
TRIVIAL_EXPORT void TRIVIAL_CALL Dispose(void) {}
TRIVIAL_EXPORT int32_t TRIVIAL_CALL GetPluginVersion(void) { return 0x00020000; }
TRIVIAL_EXPORT void TRIVIAL_CALL SetVehicleSpec(VehicleSpec spec) { (void)spec; }
TRIVIAL_EXPORT void TRIVIAL_CALL Initialize(int32_t position) { (void)position; }
TRIVIAL_EXPORT Handles TRIVIAL_CALL Elapse(VehicleState state, int32_t* panel, int32_t* sound) {
    (void)state;
    (void)panel;
    (void)sound;
    return driver;
}
TRIVIAL_EXPORT void TRIVIAL_CALL SetPower(int32_t position) { driver.Power = position; }
TRIVIAL_EXPORT void TRIVIAL_CALL SetBrake(int32_t position) { driver.Brake = position; }
TRIVIAL_EXPORT void TRIVIAL_CALL SetReverser(int32_t position) { driver.Reverser = position; }
TRIVIAL_EXPORT void TRIVIAL_CALL KeyDown(int32_t key) { (void)key; }
TRIVIAL_EXPORT void TRIVIAL_CALL KeyUp(int32_t key) { (void)key; }
TRIVIAL_EXPORT void TRIVIAL_CALL HornBlow(int32_t horn) { (void)horn; }
TRIVIAL_EXPORT void TRIVIAL_CALL DoorOpen(void) {}
TRIVIAL_EXPORT void TRIVIAL_CALL DoorClose(void) {}
TRIVIAL_EXPORT void TRIVIAL_CALL SetSignal(int32_t signal) { (void)signal; }
TRIVIAL_EXPORT void TRIVIAL_CALL SetBeaconData(BeaconData beacon) { (void)beacon; }
