#pragma once
// The host entry points. Each forwards to the current environment; no error
// ever leaves one. An error that reaches this boundary is logged at level
// Error, reported to the user and puts the module into a fail-safe state until
// the next successful Load: every frame then returns the emergency brake, no
// traction and the driver's reverser, writes the behaviours' fail-safe outputs
// into the host's arrays, and no event reaches the behaviours (Dispose still
// calls their OnDestroy so that they release what they hold). Every export runs
// with the module's own floating-point state (platform::FloatingPointScope), the
// events also with its own x87 state (platform::X87Scope).
#include <cstdint>

#include "runtime/ats_behaviour.hpp"
#include "runtime/ats_records.hpp"

struct AtsCore {
    static constexpr int32_t Version = 0x00020000;

    static void Load(AtsBehaviourRegistry registry);
    static void Dispose();
    static int32_t GetPluginVersion() { return Version; }
    static void SetVehicleSpec(AtsVehicleSpec vehicleSpec);
    static void Initialize(int32_t initialHandlePosition);
    static AtsHandles Elapse(AtsVehicleState vehicleState, int32_t* panel, int32_t* sound);
    static void SetPower(int32_t handlePosition);
    static void SetBrake(int32_t handlePosition);
    static void SetReverser(int32_t handlePosition);
    static void KeyDown(int32_t keyIndex);
    static void KeyUp(int32_t keyIndex);
    static void HornBlow(int32_t hornIndex);
    static void DoorOpen();
    static void DoorClose();
    static void SetSignal(int32_t signalIndex);
    static void SetBeaconData(AtsBeaconData beaconData);

    // True from a caught error until the next successful Load.
    static bool IsFailSafe();
    // The record every frame returns while the module cannot run one.
    static AtsHandles FailSafeHandles() noexcept;

private:
    // A frame the module cannot run: the fail-safe outputs into the arrays (in
    // the fail-safe state), the fail-safe record back.
    [[gnu::cold, gnu::noinline]] static AtsHandles FailSafeFrame(int32_t* panel, int32_t* sound) noexcept;
    static void MoveHandle(const char* exportName, int32_t position, ControlHandleType type);
};
