#pragma once
// Turns the frames of a module run into the run record: each frame's row (lamps,
// lines, sounds, handles) and the events worth telling (lamps, bell and chime
// on and off, handle overrides, the train stopping). Shared by the scenario
// run and the replay of a recording.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "tools/simulator/run_record.hpp"

namespace simulator {
using ElementArray = std::array<int32_t, AtsArrayLength>;

class RunLog {
public:
    // Elements come from the record's configuration; lines A4 and E4 from the
    // arguments where given.
    RunLog(RunRecord& record, int32_t emergencyBrake, std::optional<int32_t> lineA4, std::optional<int32_t> lineE4);

    int32_t LineA4() const { return _lineA4; }
    int32_t LineE4() const { return _lineE4; }
    // Panel elements that the cab writes: their changes are not the module's.
    void MarkWritten(int32_t element) { _written.insert(element); }

    void Add(RunEvent::Kind kind, int32_t timeMs, double location, double speed, std::string text);

    // Completes frame (time, location, speed, gradient, handles and keys set by
    // the caller) from the arrays as the module left them, records it and
    // reports what changed against panelBefore and soundBefore.
    void Frame(FrameRecord frame, const ElementArray& panelBefore, const ElementArray& panel,
               const ElementArray& soundBefore, const ElementArray& sound);

    // The recorded results of a frame (the handles returned and the arrays as
    // the module left them) at the elements of this run.
    RecordedResults Recorded(const AtsHandles& returned, const ElementArray& panel, const ElementArray& sound) const {
        return RecordedResults{returned, Read(panel, _whiteLamp), Read(panel, _redLamp), Read(sound, _bell),
                               Read(sound, _chime)};
    }

    // The element's value, 0 for -1 (the module has no such element).
    template <class Array>
    static int32_t Read(const Array& array, int32_t element) {
        return element < 0 ? 0 : array[static_cast<size_t>(element)];
    }

private:
    void ReportChanges(const FrameRecord& frame, const ElementArray& panelBefore, const ElementArray& panel,
                       const ElementArray& soundBefore, const ElementArray& sound);

    RunRecord& _record;
    int32_t _emergency;
    int32_t _whiteLamp, _redLamp, _bell, _chime, _chimeLeft, _chimeRight, _lineA4, _lineE4;
    std::array<bool, AtsArrayLength> _looping{};
    std::set<int32_t> _written;
    AtsHandles _returnedBefore{};
    AtsHandles _orderedBefore{};
    bool _overridden = false;
    bool _bellWasOn = false;
    bool _chimeWasOn = false;
    bool _wasMoving = false;
};

// Texts of the timeline shared by both kinds of run.
std::string KeyName(int32_t key);
std::string HandlesText(const AtsHandles& handles, int32_t emergency);
std::string BeaconText(const AtsBeaconData& data, const std::string& kindNames);
}  // namespace simulator
