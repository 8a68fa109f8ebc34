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
// dooropen, doorclose (none), beacon (type, signal, distance, optional), and
// panel (element, value): the cab writes the element, which keeps the value
// until the module or a later event writes it.
struct HostEvent {
    int32_t Frame = 0;
    std::string Name;
    std::vector<double> Arguments;
};

// A panel or sound element that each printed frame shows, with its name.
struct ShownElement {
    bool Sound = false;
    int32_t Element = 0;
    std::string Name;  // "" when it has none
};

struct HostScript {
    AtsVehicleSpec Spec{8, 5, 2, 7, 6};
    int32_t InitialHandlePosition = 0;
    int32_t Frames = 250;
    int32_t StepMilliseconds = 20;
    // Prints every n-th frame, the last one and every frame with an event.
    int32_t PrintEvery = 25;
    std::vector<HostEvent> Events;
    std::vector<ShownElement> Show;
};

// The keys by name in the host's numbering (S is 0, A1 1, ... L 15), for --help.
std::string KeyTable();

// Reads "FRAME:NAME" or "FRAME:NAME=A,B,..."; keydown and keyup take a key's
// name (S, A1, ...) or number, panel an element from 0 to 255. Throws
// std::invalid_argument naming the text and what is wrong with it.
HostEvent ParseHostEvent(std::string_view text);
// Reads "panel=E,E,..." or "sound=E,..." (elements from 0 to 255); throws
// std::invalid_argument naming the text.
std::vector<ShownElement> ParseShownElements(std::string_view text);
// Reads "BRAKE,POWER,ATS,B67,CARS".
AtsVehicleSpec ParseVehicleSpec(std::string_view text);

// Throws std::invalid_argument for an event at or after script.Frames, which no frame would make.
void CheckEventsWithinFrames(const HostScript& script);

// Runs the script and writes one line per printed frame, and one each time the
// handles the module returns start or stop differing from the driver's.
void RunHostScript(HostModule& module, const HostScript& script, std::ostream& out);
