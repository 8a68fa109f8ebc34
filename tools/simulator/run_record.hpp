#pragma once
// What one simulator run produced: every frame, the events worth telling, the
// beacons passed and the checks the protection made at them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runtime/ats_records.hpp"
#include "tools/simulator/module_configuration.hpp"
#include "tools/simulator/stop_pattern_curve.hpp"

namespace simulator {

// A replayed frame's results as the recording holds them, beside the module's new ones.
struct RecordedResults {
    AtsHandles Returned{};
    int32_t WhiteLamp = 0, RedLamp = 0;  // panel values as the module left them
    int32_t Bell = 0, Chime = 0;         // sound instructions of the frame
};

struct FrameRecord {
    int32_t TimeMs = 0;
    double Location = 0;                                         // m, the train's front
    double Speed = 0;                                            // km/h
    double Gradient = 0;                                         // per mille
    AtsHandles Ordered{};                                        // what the driver set
    AtsHandles Returned{};                                       // what the module returned
    int32_t WhiteLamp = 0, RedLamp = 0, LineA4 = 0, LineE4 = 0;  // panel values after the frame
    int32_t Bell = 0, Chime = 0, ChimeLeft = 0, ChimeRight = 0;  // sound instructions of the frame
    bool BellOn = false, ChimeOn = false;                        // looping after the frame
    uint16_t KeysDown = 0;                                       // bit n: AtsKey n held during the frame
    bool EmergencyBrake = false;                                 // the returned brake is the emergency position
    std::vector<int32_t> Panel;               // the values of RunRecord::WatchedPanel after the frame, in order
    std::vector<int32_t> Sound;               // the instructions of RunRecord::WatchedSound in the frame
    std::vector<bool> SoundLooping;           // whether each of them loops after the frame
    std::optional<RecordedResults> Recorded;  // a replay's recorded results

    double Seconds() const { return TimeMs / 1000.0; }
};

struct RunEvent {
    enum class Kind { Line, Driver, Panel, Module, Train, Note };
    Kind Type = Kind::Note;
    int32_t TimeMs = 0;
    double Location = 0;
    double Speed = 0;
    std::string Text;
};

struct BeaconPass {
    int32_t TimeMs = 0;
    double Location = 0;  // where the beacon lies
    AtsBeaconData Data{};
    std::string KindNames;  // kinds that carry the beacon's number, "" when none
};

// A check of a speed at a beacon, as the protection makes it.
struct SpeedCheck {
    enum class Kind { StopPattern, Immediate, Point };
    Kind Type = Kind::StopPattern;
    int32_t TimeMs = 0;   // when the beacon was reported (before the frame of this time)
    double Location = 0;  // m, location the module sees (the last frame)
    double BeaconLocation = 0;
    double Limit = 0;                 // km/h
    double Speed = 0;                 // km/h, the module's absolute speed from the change of location
    double StopPoint = 0;             // m, stop pattern only
    std::vector<PatternPoint> Curve;  // (location, allowed speed) along the pattern, stop pattern only
    bool Reached = false;             // the protection found the speed at or above the limit
};

// Where a replay's results first differ from the recorded ones.
struct DifferenceMark {
    int32_t TimeMs = 0;
    double Location = 0;
    std::string Text;  // the output, as the summary names it
};

struct RunRecord {
    std::filesystem::path ScenarioFile;  // or the recording a replay plays
    bool FromRecording = false;
    std::string Title;
    std::filesystem::path ModuleSource;  // the module file given
    std::string ModuleOrigin;            // how it was chosen ("--module", ...), empty when not told
    std::filesystem::path ModuleCopy;    // SfAts.dll in the run folder
    std::string RecordedModule;          // a replay: the module the recording names, as it names it
    std::filesystem::path RunFolder;
    AtsVehicleSpec Vehicle{};
    int32_t StepMs = 0;
    ModuleConfiguration Configuration;
    std::vector<FrameRecord> Frames;
    std::vector<RunEvent> Events;
    std::vector<BeaconPass> Beacons;
    std::vector<SpeedCheck> Checks;
    std::vector<int32_t> WatchedPanel, WatchedSound;  // element numbers, from the scenario
    std::optional<DifferenceMark> FirstDifference;    // a replay's, drawn in the picture
    std::string Closing;  // a replay's summary, which ends its timeline in place of the expectations
};

// Fills frame's values of the watched elements from the arrays after the frame
// (looping: per sound element, whether it loops).
template <class Array, class Flags>
void RecordWatchedElements(const RunRecord& run, FrameRecord& frame, const Array& panel, const Array& sound,
                           const Flags& looping) {
    for (int32_t element : run.WatchedPanel) frame.Panel.push_back(panel[static_cast<size_t>(element)]);
    for (int32_t element : run.WatchedSound) {
        frame.Sound.push_back(sound[static_cast<size_t>(element)]);
        frame.SoundLooping.push_back(looping[static_cast<size_t>(element)]);
    }
}

}  // namespace simulator
