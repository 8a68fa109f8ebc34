/*
 * Defines the plain data that crosses the host boundary: four records, plus the integer codes for
 * keys, initial handle position, horns, sound elements and constant speed. The environment builds
 * its control handle from the specification, takes in a vehicle state once a frame and answers
 * through AtsHandles. The assertions after each record stop the build if its size or a field
 * offset moves, so a reordered or resized field can't silently shift what the host reads or
 * writes.
 */
#pragma once
// Records and numbering sets exchanged with the host. The layout is the host's
// format: sequential, natural alignment, little-endian.
#include <cstddef>
#include <cstdint>

struct AtsVehicleSpec {
    int32_t BrakeNotches;
    int32_t PowerNotches;
    int32_t AtsNotch;
    int32_t B67Notch;
    int32_t Cars;
};
static_assert(sizeof(AtsVehicleSpec) == 20);
static_assert(offsetof(AtsVehicleSpec, BrakeNotches) == 0);
static_assert(offsetof(AtsVehicleSpec, PowerNotches) == 4);
static_assert(offsetof(AtsVehicleSpec, AtsNotch) == 8);
static_assert(offsetof(AtsVehicleSpec, B67Notch) == 12);
static_assert(offsetof(AtsVehicleSpec, Cars) == 16);

// Location is the only 8-byte field and comes first, so the eight 4-byte fields after it need no
// padding: 8 + 8 x 4 = 40 bytes.
struct AtsVehicleState {
    double Location;
    float Speed;
    int32_t Time;
    float BcPressure;
    float MrPressure;
    float ErPressure;
    float BpPressure;
    float SapPressure;
    float Current;
};
static_assert(sizeof(AtsVehicleState) == 40);
static_assert(offsetof(AtsVehicleState, Location) == 0);
static_assert(offsetof(AtsVehicleState, Speed) == 8);
static_assert(offsetof(AtsVehicleState, Time) == 12);
static_assert(offsetof(AtsVehicleState, BcPressure) == 16);
static_assert(offsetof(AtsVehicleState, MrPressure) == 20);
static_assert(offsetof(AtsVehicleState, ErPressure) == 24);
static_assert(offsetof(AtsVehicleState, BpPressure) == 28);
static_assert(offsetof(AtsVehicleState, SapPressure) == 32);
static_assert(offsetof(AtsVehicleState, Current) == 36);

struct AtsBeaconData {
    int32_t Type;
    int32_t Signal;
    float Distance;
    int32_t Optional;
};
static_assert(sizeof(AtsBeaconData) == 16);
static_assert(offsetof(AtsBeaconData, Type) == 0);
static_assert(offsetof(AtsBeaconData, Signal) == 4);
static_assert(offsetof(AtsBeaconData, Distance) == 8);
static_assert(offsetof(AtsBeaconData, Optional) == 12);

struct AtsHandles {
    int32_t Brake;
    int32_t Power;
    int32_t Reverser;
    int32_t ConstantSpeed;
};
static_assert(sizeof(AtsHandles) == 16);
static_assert(offsetof(AtsHandles, Brake) == 0);
static_assert(offsetof(AtsHandles, Power) == 4);
static_assert(offsetof(AtsHandles, Reverser) == 8);
static_assert(offsetof(AtsHandles, ConstantSpeed) == 12);

// The length of the host's panel array and of its sound array.
inline constexpr int32_t AtsArrayLength = 256;

// The values run without gaps from S = 0 to L = 15, so a range-checked key index from the host can
// be cast directly.
enum class AtsKey : int32_t { S = 0, A1, A2, B1, B2, C1, C2, D, E, F, G, H, I, J, K, L };
inline constexpr int32_t AtsKeyCount = 16;

enum class AtsInitialHandlePosition : int32_t { ServiceBrake = 0, EmergencyBrake = 1, Removed = 2 };

enum class AtsHornType : int32_t { Primary = 0, Secondary = 1, Music = 2 };

// Instructions written into elements of the sound array.
namespace AtsSoundControlInstruction {
inline constexpr int32_t Stop = -10000;
inline constexpr int32_t Play = 1;
// Zero means looping playback, not silence: clearing an element to 0 doesn't stop its sound, Stop
// does.
inline constexpr int32_t PlayLooping = 0;
inline constexpr int32_t Continue = 2;
}  // namespace AtsSoundControlInstruction

// Values of the ConstantSpeed field of AtsHandles.
namespace AtsCscInstruction {
// A zero-initialized AtsHandles therefore carries Continue.
inline constexpr int32_t Continue = 0;
inline constexpr int32_t Enable = 1;
inline constexpr int32_t Disable = 2;
}  // namespace AtsCscInstruction
