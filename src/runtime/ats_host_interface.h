/* The host interface: the 16 functions the host calls, each once in ATS_HOST_INTERFACE,
   from which the modules' exports, the host's loader, the recorder's forwarding and the
   recording's call kinds are made, and from which CMake writes the export files (the .def
   file and the version script, cmake/host_interface.cmake). A C header, because the plain
   C module declares its exports from it too; the records are those of ats_records.hpp.

   X(ordinal, Name, Result, (parameters), (arguments)): one row per line, ordinals 1 to 16
   in this order. The attributes of an export cannot be handed around by a function, so
   these stay macros. */
#pragma once
#include <stdint.h>

/* Exported by name. On Windows the .def file names the exports; "used" keeps them through
   link-time optimisation, which does not see that the .def file asks for them (without it
   the export table of a release build points at nothing). */
#if defined(_WIN32)
#define ATS_EXPORT __attribute__((used))
#else
#define ATS_EXPORT __attribute__((visibility("default")))
#endif

/* The host's calling convention: stdcall on 32-bit Windows, the only one elsewhere. */
#if defined(_WIN32) && defined(__i386__)
#define ATS_CALL __stdcall
#else
#define ATS_CALL
#endif

// One row a line: cmake/host_interface.cmake reads the rows.
// clang-format off
#define ATS_HOST_INTERFACE(X) \
    X(1, Load, void, (void), ()) \
    X(2, Dispose, void, (void), ()) \
    X(3, GetPluginVersion, int32_t, (void), ()) \
    X(4, SetVehicleSpec, void, (AtsVehicleSpec vehicleSpec), (vehicleSpec)) \
    X(5, Initialize, void, (int32_t initialHandlePosition), (initialHandlePosition)) \
    X(6, Elapse, AtsHandles, (AtsVehicleState vehicleState, int32_t* panel, int32_t* sound), (vehicleState, panel, sound)) \
    X(7, SetPower, void, (int32_t handlePosition), (handlePosition)) \
    X(8, SetBrake, void, (int32_t handlePosition), (handlePosition)) \
    X(9, SetReverser, void, (int32_t handlePosition), (handlePosition)) \
    X(10, KeyDown, void, (int32_t keyIndex), (keyIndex)) \
    X(11, KeyUp, void, (int32_t keyIndex), (keyIndex)) \
    X(12, HornBlow, void, (int32_t hornIndex), (hornIndex)) \
    X(13, DoorOpen, void, (void), ()) \
    X(14, DoorClose, void, (void), ()) \
    X(15, SetSignal, void, (int32_t signalIndex), (signalIndex)) \
    X(16, SetBeaconData, void, (AtsBeaconData beaconData), (beaconData))
// clang-format on
