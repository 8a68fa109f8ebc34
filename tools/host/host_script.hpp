#pragma once
// A short scripted run of a module: the host's calling order (Load, vehicle
// data, run start, frames, Dispose) with driver and track events at
// given frames, and a plain vehicle that follows the handles the module returns.
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/ats_records.hpp"

class HostModule;

// One host call at the start of a frame, before that frame's Elapse. Names:
// power, brake, reverser, keydown, keyup, horn, signal (one argument each),
// dooropen, doorclose (none), beacon (type, signal, distance, optional).
struct HostEvent {
    int32_t Frame = 0;
    std::string Name;
    std::vector<double> Arguments;
};

struct HostScript {
    AtsVehicleSpec Spec{8, 5, 2, 7, 6};
    int32_t InitialHandlePosition = 0;
    int32_t Frames = 250;
    int32_t StepMilliseconds = 20;
    // Prints every n-th frame, the last one and every frame with an event.
    int32_t PrintEvery = 25;
    std::vector<HostEvent> Events;
};

// Reads "FRAME:NAME" or "FRAME:NAME=A,B,..."; throws std::invalid_argument
// naming the text when it does not follow that form or names no known event.
HostEvent ParseHostEvent(std::string_view text);
// Reads "BRAKE,POWER,ATS,B67,CARS".
AtsVehicleSpec ParseVehicleSpec(std::string_view text);

// Runs the script and writes one line per printed frame.
void RunHostScript(HostModule& module, const HostScript& script, std::ostream& out);
