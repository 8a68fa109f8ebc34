/*
 * Turns each frame of a run into a row of the record and into timeline events. The constructor
 * looks up the element numbers once. Frame then reads the row's values through them, brings the
 * looping state of the sounds up to date, stores the row and hands over to ReportChanges. What the
 * last frame left (looping sounds, handles, override, motion) lives in members, so Frame must be
 * called once per frame and in time order. The text functions at the top keep no state.
 */
#include "tools/simulator/run_log.hpp"

#include "protection/type_s_controller.hpp"
#include "tools/simulator/text_format.hpp"

namespace simulator {
namespace {
// Indexed by the key's number, so the order is fixed and each number below AtsKeyCount needs an
// entry.
constexpr const char* KeyNames[] = {"S", "A1", "A2", "B1", "B2", "C1", "C2", "D",
                                    "E", "F",  "G",  "H",  "I",  "J",  "K",  "L"};

// The element a name stands for, or -1 when the module has no element for it.
int32_t Element(const std::vector<ConfiguredNumber>& numbers, std::string_view name, int32_t fallback) {
    // The first entry of that name decides. One that is unregistered or out of range gives -1, not
    // the fallback, which serves only a name that the configuration does not list at all.
    for (const auto& number : numbers)
        if (number.Name == name)
            return number.Registered && number.Number >= 0 && number.Number < AtsArrayLength ? number.Number : -1;
    return fallback;
}

// All four fields count: a difference in ConstantSpeed alone makes an override, although
// HandlesText does not print that field.
bool SameHandles(const AtsHandles& a, const AtsHandles& b) {
    return a.Brake == b.Brake && a.Power == b.Power && a.Reverser == b.Reverser && a.ConstantSpeed == b.ConstantSpeed;
}
}  // namespace

// Key 2 gives "A2"; a number outside the table is still told, so -1 gives "key -1".
std::string KeyName(int32_t key) {
    return key >= 0 && key < AtsKeyCount ? KeyNames[key] : "key " + std::to_string(key);
}

// With emergency 9, a brake of 9 reads "brake 9 (emergency), power 0, reverser 1".
std::string HandlesText(const AtsHandles& handles, int32_t emergency) {
    std::string text = "brake " + std::to_string(handles.Brake);
    if (handles.Brake == emergency) text += " (emergency)";
    text += ", power " + std::to_string(handles.Power) + ", reverser " + std::to_string(handles.Reverser);
    return text;
}

std::string BeaconText(const AtsBeaconData& data, const std::string& kindNames) {
    return "beacon type " + std::to_string(data.Type) + (kindNames.empty() ? "" : " (" + kindNames + ")") +
           " signal=" + std::to_string(data.Signal) + " distance=" + Fixed(data.Distance, 1) +
           " optional=" + std::to_string(data.Optional);
}

// The record is held by reference and must outlive the log. Its configuration has to be filled in
// before this call, as later changes to it are not seen. A line number that is passed in is used
// as it stands: it must be below AtsArrayLength, and a negative one makes the line read as 0.
RunLog::RunLog(RunRecord& record, int32_t emergencyBrake, std::optional<int32_t> lineA4, std::optional<int32_t> lineE4)
    : _record(record), _emergency(emergencyBrake) {
    const ModuleConfiguration& configuration = record.Configuration;
    _whiteLamp = Element(configuration.Panel, "WhiteLamp", 0);
    _redLamp = Element(configuration.Panel, "RedLamp", 1);
    _bell = Element(configuration.Sound, "Bell", 0);
    _chime = Element(configuration.Sound, "Chime", 1);
    _chimeLeft = Element(configuration.Sound, "ChimeLeft", 21);
    _chimeRight = Element(configuration.Sound, "ChimeRight", 22);
    // The cab feeds the lines where the module reads them, unless told otherwise.
    _lineA4 = lineA4 ? *lineA4 : Element(configuration.Panel, "LineA4", 242);
    _lineE4 = lineE4 ? *lineE4 : Element(configuration.Panel, "LineE4", 241);
}

// Events stay in the order of the calls; nothing here sorts them by time.
void RunLog::Add(RunEvent::Kind kind, int32_t timeMs, double location, double speed, std::string text) {
    _record.Events.push_back(RunEvent{kind, timeMs, location, speed, std::move(text)});
}

void RunLog::Frame(FrameRecord frame, const ElementArray& panelBefore, const ElementArray& panel,
                   const ElementArray& soundBefore, const ElementArray& sound) {
    frame.WhiteLamp = Read(panel, _whiteLamp);
    frame.RedLamp = Read(panel, _redLamp);
    frame.LineA4 = Read(panel, _lineA4);
    frame.LineE4 = Read(panel, _lineE4);
    frame.Bell = Read(sound, _bell);
    frame.Chime = Read(sound, _chime);
    frame.ChimeLeft = Read(sound, _chimeLeft);
    frame.ChimeRight = Read(sound, _chimeRight);
    // PlayLooping starts a sound that lasts until Stop or Play ends the loop. Other instructions
    // leave the entry alone, so a bell keeps counting as on in the frames after the one that
    // started it.
    for (size_t i = 0; i < sound.size(); ++i) {
        if (sound[i] == AtsSoundControlInstruction::PlayLooping)
            _looping[i] = true;
        else if (sound[i] == AtsSoundControlInstruction::Stop || sound[i] == AtsSoundControlInstruction::Play)
            _looping[i] = false;
    }
    frame.BellOn = Read(_looping, _bell);
    frame.ChimeOn = Read(_looping, _chime);
    frame.EmergencyBrake = frame.Returned.Brake == _emergency;
    RecordWatchedElements(_record, frame, panel, sound, _looping);
    // This stores a copy, so the row must be complete by now. ReportChanges follows because it
    // counts this frame in Frames.size().
    _record.Frames.push_back(frame);
    ReportChanges(frame, panelBefore, panel, soundBefore, sound);
}

// Panel and sound elements are compared with the caller's arrays from before the frame, but bell,
// chime, handles and motion with the members set at the end of the previous call. Skipping a frame
// would therefore merge or lose events.
void RunLog::ReportChanges(const FrameRecord& frame, const ElementArray& panelBefore, const ElementArray& panel,
                           const ElementArray& soundBefore, const ElementArray& sound) {
    auto add = [&](RunEvent::Kind kind, std::string text) {
        Add(kind, frame.TimeMs, frame.Location, frame.Speed, std::move(text));
    };
    // A lamp counts as on for any value but 0. An element of -1 matches no index, so a lamp the
    // module lacks is never told.
    for (size_t i = 0; i < panel.size(); ++i) {
        if (panel[i] == panelBefore[i] || _written.count(static_cast<int32_t>(i))) continue;
        int32_t element = static_cast<int32_t>(i);
        if (element == _whiteLamp)
            add(RunEvent::Kind::Module, std::string("white lamp ") + (panel[i] ? "on" : "off"));
        else if (element == _redLamp)
            add(RunEvent::Kind::Module, std::string("red lamp ") + (panel[i] ? "on" : "off"));
        else
            add(RunEvent::Kind::Module, "panel element " + std::to_string(i) + ": " + std::to_string(panelBefore[i]) +
                                            " -> " + std::to_string(panel[i]));
    }
    // Compares the looping state and not the instruction, which may change while the bell goes on
    // ringing.
    bool bellOn = Read(_looping, _bell);
    if (bellOn != _bellWasOn) {
        std::string text = bellOn ? "bell on" : "bell off";
        // The limit is inclusive: a bell that starts exactly at StartUpTime still counts as
        // start-up. KeysDown has one bit per key, at the position of the key's number.
        if (bellOn && frame.TimeMs <= TypeSController::StartUpTime)
            text += " (start-up)";
        else if (frame.KeysDown & (1u << static_cast<int32_t>(AtsKey::S)))
            text += " (acknowledged with S)";
        add(RunEvent::Kind::Module, text);
    }
    bool chimeOn = Read(_looping, _chime);
    if (chimeOn != _chimeWasOn) add(RunEvent::Kind::Module, chimeOn ? "chime on" : "chime off");
    _bellWasOn = bellOn;
    _chimeWasOn = chimeOn;
    // Bell and chime were told above by their looping state. ChimeLeft and ChimeRight make no
    // event and appear only in the frame's row.
    for (size_t i = 0; i < sound.size(); ++i) {
        int32_t element = static_cast<int32_t>(i);
        if (element == _bell || element == _chime || element == _chimeLeft || element == _chimeRight) continue;
        if (sound[i] != soundBefore[i])
            add(RunEvent::Kind::Module, "sound element " + std::to_string(i) + ": " + SoundInstructionText(sound[i]));
    }
    bool overridden = !SameHandles(frame.Returned, frame.Ordered);
    bool changed = !SameHandles(frame.Returned, _returnedBefore) || !SameHandles(frame.Ordered, _orderedBefore);
    // A lasting override is told when it begins and again when the returned handles change. If the
    // module holds brake 9 while the driver moves power from 3 to 0, nothing is added.
    if (overridden && (changed || !_overridden)) {
        // The emergency wording needs a driver who did not order emergency himself; otherwise the
        // module is only said to override the handles.
        std::string text = frame.EmergencyBrake && frame.Ordered.Brake != _emergency
                               ? "emergency brake applied by the module: "
                               : "the module overrides the handles: ";
        text += HandlesText(frame.Returned, _emergency) + " (driver: " + HandlesText(frame.Ordered, _emergency) + ")";
        if (!_overridden || !SameHandles(frame.Returned, _returnedBefore)) add(RunEvent::Kind::Module, text);
    } else if (!overridden && _overridden) {
        add(RunEvent::Kind::Module, "the module returns the driver's handles again");
    }
    _overridden = overridden;
    _returnedBefore = frame.Returned;
    _orderedBefore = frame.Ordered;
    // Movement is any speed other than exactly 0. The current frame is already stored, so a size
    // of 1 means the first frame: a run that begins at speed sets _wasMoving without telling
    // "train moving".
    if (frame.Speed == 0 && _wasMoving) add(RunEvent::Kind::Train, "train stopped");
    if (frame.Speed != 0 && !_wasMoving && _record.Frames.size() > 1) add(RunEvent::Kind::Train, "train moving");
    _wasMoving = frame.Speed != 0;
}
}  // namespace simulator
