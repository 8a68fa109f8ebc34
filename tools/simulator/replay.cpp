/*
 * Plays the calls of a recording into a module again, in the recorded order, and compares what the
 * module returns and leaves in the arrays with what was recorded. The constructor of Replay
 * settles the module, its folder and its log before the module gets a call; Run then hands the
 * calls to Play one by one. Frames pass through Compare, which keeps a summary for each differing
 * output and writes to the timeline. The report and the CSV are made from the finished result
 * alone.
 */
#include "tools/simulator/replay.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "platform/file_system.hpp"
#include "platform/program_arguments.hpp"
#include "runtime/ats_control_handle.hpp"
#include "host/host_module.hpp"
#include "recording/recording_reader.hpp"
#include "tools/simulator/decision_explanation.hpp"
#include "tools/simulator/library_scope.hpp"
#include "tools/simulator/module_configuration.hpp"
#include "tools/simulator/module_log.hpp"
#include "tools/simulator/run_folder.hpp"
#include "tools/simulator/run_log.hpp"
#include "tools/simulator/text_format.hpp"

namespace simulator {
namespace fs = std::filesystem;
using recording::CallKind;
using recording::RecordedCall;
using Kind = OutputDifference::Kind;

namespace {

// One slot per output the replay compares: the four handles, both arrays, GetPluginVersion.
constexpr size_t HandleSlots = 4;
// The slots follow each other without gaps: 0 to 3 are the handles, panel element 5 is slot 9, and
// sound element 0 is slot 4 + AtsArrayLength. KindOf and ElementOf reverse this layout, so a new
// output has to be added there too.
constexpr size_t PanelSlot = HandleSlots;
constexpr size_t SoundSlot = PanelSlot + AtsArrayLength;
constexpr size_t VersionSlot = SoundSlot + AtsArrayLength;
constexpr size_t SlotCount = VersionSlot + 1;

// The configured names of each element: those of the names registered at that number.
std::array<std::string, AtsArrayLength> ElementNames(const std::vector<ConfiguredNumber>& numbers) {
    std::array<std::string, AtsArrayLength> names;
    for (const auto& number : numbers) {
        // The number indexes the array below, so one outside it must be dropped here.
        if (!number.Registered || number.Number < 0 || number.Number >= AtsArrayLength) continue;
        std::string& name = names[static_cast<size_t>(number.Number)];
        // Two names at the same number are joined: "A" and "B" become "A+B".
        name += (name.empty() ? "" : "+") + number.Name;
    }
    return names;
}

std::string Notch(int32_t value) { return value == 0 ? "none" : "notch " + std::to_string(value); }

// Quotes a CSV field when it holds a comma, a quote or a line feed, and doubles the quotes inside:
// a,"b becomes "a,""b".
std::string Quoted(const std::string& text) {
    if (text.find_first_of(",\"\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Brake: return "brake";
        case Kind::Power: return "power";
        case Kind::Reverser: return "reverser";
        case Kind::ConstantSpeed: return "constant_speed";
        case Kind::Panel: return "panel";
        case Kind::Sound: return "sound";
        case Kind::PluginVersion: return "plugin_version";
    }
    return "";
}

class Replay {
public:
    explicit Replay(const ReplaySettings& settings) : _reader(PathText(settings.Recording)) {
        const std::string& recorded = _reader.Info().ModulePath;
        // An empty recorded path is acceptable as long as the settings name a module.
        if (!settings.Module && recorded.empty())
            throw std::runtime_error("The recording " + PathText(settings.Recording) +
                                     " names no module; give one with --module");
        fs::path module = settings.Module ? fs::absolute(*settings.Module) : fs::u8path(recorded);
        if (!fs::is_regular_file(module))
            throw std::runtime_error("The module file does not exist: " + PathText(module) +
                                     (settings.Module ? "" : " (the recorded module; give another with --module)"));
        RunRecord& run = _result.Run;
        run.ScenarioFile = settings.Recording;
        run.FromRecording = true;
        run.ModuleSource = module;
        run.ModuleOrigin = settings.Module ? "--module" : "the recorded module";
        run.RecordedModule = recorded;
        run.RunFolder = settings.Output;
        std::string recordedText = recorded.empty() ? std::string("a module the recording does not name") : recorded;
        if (settings.Configuration) {
            fs::path folder = fs::absolute(*settings.Configuration);
            if (!fs::is_directory(folder))
                throw std::runtime_error("The configuration folder does not exist: " + PathText(folder));
            // Named as the recorded module, on every build, so that the folder's section is the one of the drive.
            std::string_view recordedName = platform::LastPathComponent(recorded);
            fs::path copyName = recordedName.empty() ? ModuleCopyNameOf(module) : platform::PathFromUtf8(recordedName);
            run.ModuleCopy = PrepareRunFolder(settings.Output, module, folder, copyName);
            run.Title = "Replayed with a copy of " + PathText(module) + " in a copy of the configuration " +
                        PathText(folder) + "; recorded with " + recordedText;
        } else {
            // Without a configuration folder nothing is copied: ModuleCopy is then the module
            // itself, run where it lies with the configuration found there.
            PrepareOutputFolder(settings.Output);
            run.ModuleCopy = module;
            run.Title = "Replayed with " + PathText(module) + "; recorded with " + recordedText;
        }
        run.Configuration = ReadModuleConfiguration(run.ModuleCopy, ReadKeysOfModuleFile(run.ModuleCopy));
        // The log of the recorded drive stays as it is: the replay's goes into the output folder, as the
        // configuration sets it, else from the Information lines up, so that the timeline can tell the
        // module's decision lines.
        if (run.Configuration.LogFilePath) {
            // Just the file name of the configured path is kept, so that the log lands in the
            // output folder whatever folder the configuration names.
            std::string name(platform::LastPathComponent(*run.Configuration.LogFilePath));
            _result.ModuleLog = settings.Output / fs::path(std::u8string(name.begin(), name.end()));
            _logRedirection.emplace(*_result.ModuleLog);
        } else {
            _result.ModuleLog = settings.Output / "module.log";
            _logRedirection.emplace(*_result.ModuleLog, "Information");
        }
        _moduleLog.emplace(*_result.ModuleLog);
        _panelNames = ElementNames(run.Configuration.Panel);
        _soundNames = ElementNames(run.Configuration.Sound);
        // Made last, so that the log redirection and the log reader are in place before the module
        // gets its first call.
        _host = std::make_unique<HostModule>(PathText(run.ModuleCopy));
    }

    ReplayResult Run() {
        RecordedCall call;
        while (_reader.Next(call)) Play(call);
        if (const auto& damage = _reader.DamagedEnd())
            _result.Notes.push_back("the replay ends after frame " + std::to_string(_result.Frames) +
                                    ": the recording's last chunk is damaged " + *damage);
        else if (!_ended && !_disposed)
            _result.Notes.push_back(
                "the recording ends without Dispose: the host stopped without it, or the file was cut "
                "short after its last complete chunk");
        // The module lets go of what it holds (its log file) before it is unloaded; all is compared by now.
        if (!_disposed) _host->Dispose();
        // Compare extends the stretches in the slots while the replay runs, so they reach the
        // summary here, after the last call. A slot without an Index has never differed and has no
        // summary entry.
        for (size_t slot = 0; slot < SlotCount; ++slot)
            if (_slots[slot].Index) _result.Differences[*_slots[slot].Index].Stretches = _slots[slot].Stretches;
        // This empties the member, so Run works once per Replay.
        return std::move(_result);
    }

private:
    // What the replay keeps of one output: its place in the summary and its stretches.
    struct Slot {
        // A position in _result.Differences, set at the first difference. A pointer would not do,
        // as the vector moves its elements when it grows.
        std::optional<size_t> Index;
        // Whether the output differed when it was last compared, which means that its last stretch
        // is still open.
        bool Differs = false;
        // First and last frame of each stretch, both included: {12, 15} covers four frames, {40,
        // 40} one.
        std::vector<std::pair<uint64_t, uint64_t>> Stretches;
        size_t StartEvent = 0;  // the timeline's line where the last stretch starts
    };
    static constexpr std::string_view StartText = "difference from the recording starts: ";
    static constexpr std::string_view OneFrameText = "difference from the recording in this frame only: ";

    // Built on first use, because the emergency notch comes from the vehicle data, which
    // SetVehicleSpec brings during the replay. What is logged before that call uses the default
    // vehicle.
    RunLog& Log() {
        if (!_log) _log.emplace(_result.Run, Emergency(), std::nullopt, std::nullopt);
        return *_log;
    }
    // As the module computes it: saturated, never beyond the largest 32-bit notch.
    int32_t Emergency() const { return AtsControlHandle::EmergencyBrakeOf(_result.Run.Vehicle.BrakeNotches); }
    // Calls between two frames carry no time or place of their own, so an event takes those of the
    // latest frame, or zeros before the first one.
    void Event(RunEvent::Kind kind, std::string text) {
        Log().Add(kind, _lastTimeMs, _lastLocation, _lastSpeed, std::move(text));
    }

    static Kind KindOf(size_t slot) {
        // The cast needs the first four values of Kind to be 0 to 3 in the order brake, power,
        // reverser, constant speed, which is also the order of the first Compare calls in Frame.
        if (slot < HandleSlots) return static_cast<Kind>(slot);
        if (slot < SoundSlot) return Kind::Panel;
        if (slot < VersionSlot) return Kind::Sound;
        return Kind::PluginVersion;
    }
    static int32_t ElementOf(size_t slot) {
        if (slot >= PanelSlot && slot < SoundSlot) return static_cast<int32_t>(slot - PanelSlot);
        if (slot >= SoundSlot && slot < VersionSlot) return static_cast<int32_t>(slot - SoundSlot);
        // Marks an output that is no array element; DifferencesCsv leaves the element column empty
        // for it.
        return -1;
    }
    std::string NameOf(size_t slot) const {
        if (KindOf(slot) == Kind::Panel) return _panelNames[static_cast<size_t>(ElementOf(slot))];
        if (KindOf(slot) == Kind::Sound) return _soundNames[static_cast<size_t>(ElementOf(slot))];
        return "";
    }
    std::string OutputOf(size_t slot) const {
        switch (KindOf(slot)) {
            case Kind::Brake: return "brake";
            case Kind::Power: return "power";
            case Kind::Reverser: return "reverser";
            case Kind::ConstantSpeed: return "constant speed";
            case Kind::PluginVersion: return "the result of GetPluginVersion";
            case Kind::Panel:
            case Kind::Sound: break;
        }
        std::string name = NameOf(slot);
        return std::string(KindOf(slot) == Kind::Panel ? "panel" : "sound") + " element " +
               std::to_string(ElementOf(slot)) + (name.empty() ? "" : " (" + name + ")");
    }
    // A value of the output in words.
    std::string ValueText(size_t slot, int32_t value) const {
        switch (KindOf(slot)) {
            // The emergency notch depends on the vehicle, so the same number can read as a plain
            // notch for another one.
            case Kind::Brake: return value == Emergency() ? "emergency brake" : Notch(value);
            case Kind::Power: return Notch(value);
            case Kind::Reverser: return value > 0 ? "forward" : value < 0 ? "backward" : "neutral";
            case Kind::Sound: return SoundInstructionText(value);
            default: return std::to_string(value);
        }
    }

    // Compares one output of the frame (or call): keeps its summary and tells
    // in the timeline where a difference starts and ends.
    void Compare(size_t slot, int32_t recorded, int32_t now, bool& frameDiffers) {
        Slot& s = _slots[slot];
        // Frame raises the count before it compares, so frames are numbered from 1. For
        // GetPluginVersion this is the number of frames played so far, 0 before the first.
        uint64_t frame = _result.Frames;
        if (recorded == now) {
            if (!s.Differs) return;
            // StartEvent still leads to the line written when this stretch began, and that line
            // begins with StartText. A stretch of {12, 12} has that prefix swapped for
            // OneFrameText; one of {12, 15} keeps its line and gets a second one for the end.
            s.Differs = false;
            // A difference of one frame is told in one line.
            if (s.Stretches.back().first == s.Stretches.back().second)
                _result.Run.Events[s.StartEvent].Text.replace(0, StartText.size(), OneFrameText);
            else
                Event(RunEvent::Kind::Note,
                      "difference from the recording ends: " + OutputOf(slot) + " as recorded again");
            return;
        }
        frameDiffers = true;
        std::string output = OutputOf(slot);
        // The summary keeps the values of the output's first differing frame; later ones add to
        // its count and its stretches.
        if (!s.Index) {
            s.Index = _result.Differences.size();
            OutputDifference difference;
            difference.Type = KindOf(slot);
            difference.Element = ElementOf(slot);
            difference.Name = NameOf(slot);
            difference.Output = output;
            difference.First = ReplayDifference{frame, _lastTimeMs, _lastLocation, output, recorded, now};
            difference.RecordedText = ValueText(slot, recorded);
            difference.NowText = ValueText(slot, now);
            _result.Differences.push_back(std::move(difference));
            // The first difference of the whole replay. Slots are compared in rising order within
            // a frame, so when brake and panel both start to differ in the same frame, the brake
            // is named.
            if (!_result.First) {
                _result.First = _result.Differences.back().First;
                _result.Run.FirstDifference = DifferenceMark{_lastTimeMs, _lastLocation, output};
            }
        }
        ++_result.Differences[*s.Index].Frames;
        // A stretch that ended at 7 grows in frame 8, as 7 + 1 >= 8, but not in frame 10. Such a
        // gap with Differs still set arises when the frames between passed no array, because
        // Compare is not called for its elements then. A second GetPluginVersion call between the
        // same two frames also falls into the open stretch.
        if (s.Differs && !s.Stretches.empty() && s.Stretches.back().second + 1 >= frame) {
            s.Stretches.back().second = frame;
            return;
        }
        s.Differs = true;
        s.Stretches.emplace_back(frame, frame);
        // Has to be taken before Event adds the line, since the current size is the index that
        // line will get.
        s.StartEvent = _result.Run.Events.size();
        Event(RunEvent::Kind::Note, std::string(StartText) + output + ": " + ValueText(slot, recorded) + " recorded, " +
                                        ValueText(slot, now) + " now");
    }

    void Play(const RecordedCall& call) {
        // Each record clears the flag and Dispose sets it again, so after the loop it tells
        // whether the last record was a Dispose.
        _disposed = false;
        switch (call.Kind) {
            case CallKind::End:
                // Keeps Run from adding its note about a missing Dispose, as the reason for the
                // end is told here.
                _ended = true;
                _result.Notes.push_back("the recording stops after frame " + std::to_string(_result.Frames) +
                                        (call.Reason == recording::EndReason::SizeLimit
                                             ? ": it reached the recorder's size limit"
                                         : call.Reason == recording::EndReason::FileSizeLimit
                                             ? ": it reached the file-size limit of the host's process"
                                             : ": the disk did not keep up with the recorder"));
                break;
            case CallKind::Load:
                _host->Load();
                TellDecisions();
                break;
            case CallKind::Dispose:
                _host->Dispose();
                _disposed = true;
                break;
            case CallKind::GetPluginVersion: {
                int32_t now = _host->GetPluginVersion();
                // A flag of its own keeps this call out of DifferingFrames, which counts frames;
                // it goes into OtherDifferences.
                bool differs = false;
                Compare(VersionSlot, call.Value, now, differs);
                if (differs) ++_result.OtherDifferences;
                break;
            }
            case CallKind::SetVehicleSpec:
                _host->SetVehicleSpec(call.Spec);
                _result.Run.Vehicle = call.Spec;
                _ordered = AtsHandles{};
                // The log was built with the emergency notch of the previous vehicle. Dropping it
                // makes the next Log() call build one from the data just stored.
                _log.reset();
                break;
            case CallKind::Initialize:
                _host->Initialize(call.Value);
                Event(RunEvent::Kind::Note, "Initialize with handle position " + std::to_string(call.Value));
                break;
            case CallKind::Elapse: Frame(call); break;
            case CallKind::SetPower:
                _host->SetPower(call.Value);
                // Frame puts the ordered handles into its record, so the order shows up from the
                // next frame on.
                _ordered.Power = call.Value;
                Event(RunEvent::Kind::Driver, "driver: power " + std::to_string(call.Value));
                break;
            case CallKind::SetBrake:
                _host->SetBrake(call.Value);
                _ordered.Brake = call.Value;
                Event(RunEvent::Kind::Driver, "driver: brake " + std::to_string(call.Value));
                break;
            case CallKind::SetReverser:
                _host->SetReverser(call.Value);
                _ordered.Reverser = call.Value;
                Event(RunEvent::Kind::Driver, "driver: reverser " + std::to_string(call.Value));
                break;
            case CallKind::KeyDown:
                _host->KeyDown(call.Value);
                // Key n is bit n of the mask, so key 3 sets the value 8. The range check keeps the
                // shift defined for odd numbers in a recording; the module and the timeline still
                // get such a key.
                if (call.Value >= 0 && call.Value < AtsKeyCount) _keysDown |= static_cast<uint16_t>(1u << call.Value);
                Event(RunEvent::Kind::Driver, "driver: press " + KeyName(call.Value));
                break;
            case CallKind::KeyUp:
                _host->KeyUp(call.Value);
                // The same range check as for KeyDown: a number outside it never set a bit, so
                // there is none to clear.
                if (call.Value >= 0 && call.Value < AtsKeyCount)
                    _keysDown &= static_cast<uint16_t>(~(1u << call.Value));
                Event(RunEvent::Kind::Driver, "driver: release " + KeyName(call.Value));
                break;
            case CallKind::HornBlow:
                _host->HornBlow(call.Value);
                Event(RunEvent::Kind::Driver, "driver: horn " + std::to_string(call.Value));
                break;
            case CallKind::DoorOpen:
                _host->DoorOpen();
                Event(RunEvent::Kind::Driver, "driver: doors open");
                break;
            case CallKind::DoorClose:
                _host->DoorClose();
                Event(RunEvent::Kind::Driver, "driver: doors close");
                break;
            case CallKind::SetSignal:
                _host->SetSignal(call.Value);
                Event(RunEvent::Kind::Line, "signal " + std::to_string(call.Value));
                break;
            case CallKind::SetBeaconData: Beacon(call.Beacon); break;
        }
        // Load has already looked at the log in its own case. For the other calls the look comes
        // after their own timeline line, so that a decision stands below the call that led to it.
        if (call.Kind != CallKind::Load) TellDecisions();
    }

    // What the module's log says it decided since the last look: its trace records explained, its decision
    // lines in its own words.
    void TellDecisions() {
        if (!_moduleLog) return;
        RunRecord& run = _result.Run;
        for (auto& entry : _moduleLog->NewEntries()) {
            // An entry without a decision record is told in the module's own words. The others go
            // through ExplainDecision, which may give a timeline line, a check, both or neither.
            if (!entry.Decision) {
                Event(RunEvent::Kind::Module, "module's log: " + entry.Line);
                continue;
            }
            DecisionExplanation explanation = ExplainDecision(*entry.Decision, _lastLocation, run.Configuration);
            if (explanation.Line) Event(RunEvent::Kind::Note, std::move(*explanation.Line));
            if (explanation.Check) {
                // The check gets the time of the latest frame, the same one its timeline line
                // carries.
                explanation.Check->TimeMs = _lastTimeMs;
                run.Checks.push_back(std::move(*explanation.Check));
            }
        }
    }

    void Beacon(const AtsBeaconData& beacon) {
        _host->SetBeaconData(beacon);
        RunRecord& run = _result.Run;
        std::vector<std::string> kinds = run.Configuration.KindsOfBeacon(beacon.Type);
        std::string names;
        for (const auto& kind : kinds) names += (names.empty() ? "" : ", ") + kind;
        // The pass is placed at the latest frame's time and location, as the beacon call brings
        // neither for the train.
        run.Beacons.push_back(BeaconPass{_lastTimeMs, _lastLocation, beacon, names});
        std::string text = BeaconText(beacon, names);
        if (kinds.empty()) text += ": no beacon kind answers to this number";
        Event(RunEvent::Kind::Line, text);
    }

    // What an element was before the frame, as this replay's own run saw it:
    // what the host wrote where it wrote (its input differs from what the
    // recorded module had left there), else what this module left.
    static void Before(const ElementArray& passed, const ElementArray& recordedLeft, const ElementArray& left,
                       ElementArray& before) {
        // With 5 passed in and 0 left by the recorded module, the host wrote, so the result is 5.
        // With 0 passed in and 0 left, the host did not write, so an element this module left at 2
        // stays 2.
        for (size_t i = 0; i < passed.size(); ++i) before[i] = passed[i] != recordedLeft[i] ? passed[i] : left[i];
    }

    void Frame(const RecordedCall& call) {
        // Set before anything else in the frame, because Event and Compare stamp their entries
        // with these values.
        _lastTimeMs = call.State.Time;
        _lastLocation = call.State.Location;
        _lastSpeed = call.State.Speed;
        // The cab's own writes into the panel (lines A4 and E4, say), as the run tells those of a scenario.
        for (size_t i = 0; call.HasPanel && i < _panel.size(); ++i) {
            // A value equal to what the recorded module left was not written by the host. One
            // equal to what this module left changes nothing in the replay, so it gets no line
            // either.
            if (call.PanelPassed[i] == _recordedPanel[i] || call.PanelPassed[i] == _panel[i]) continue;
            std::string name = _panelNames[i];
            Event(RunEvent::Kind::Panel, "panel element " + std::to_string(i) +
                                             (name.empty() ? "" : " (" + name + ")") + " = " +
                                             std::to_string(call.PanelPassed[i]) + " (written by the host)");
        }
        // Worked out before the next two assignments, which overwrite what this module left in the
        // last frame.
        ElementArray panelBefore{}, soundBefore{};
        Before(call.PanelPassed, _recordedPanel, _panel, panelBefore);
        Before(call.SoundPassed, _recordedSound, _sound, soundBefore);

        // The module changes the arrays in place, so they go in with the recorded input and come
        // out holding its results. Starting from the recorded input also keeps a wrong element of
        // one frame from being fed back to the module in the next.
        _panel = call.PanelPassed;
        _sound = call.SoundPassed;
        AtsHandles now =
            _host->Elapse(call.State, call.HasPanel ? _panel.data() : nullptr, call.HasSound ? _sound.data() : nullptr);
        ++_result.Frames;
        // Told once for the first such frame, so that a long run of them does not fill the notes.
        if (!_nonFiniteNoted && (!std::isfinite(call.State.Location) || !std::isfinite(call.State.Speed))) {
            _nonFiniteNoted = true;
            _result.Notes.push_back("frame " + std::to_string(_result.Frames) +
                                    ": the host passed a location or speed that is not a finite number");
        }
        // The step of the run is taken from the first two frames alone; a recording with fewer
        // leaves StepMs as it was.
        if (_result.Frames == 2) {
            // The host's clock may jump or wrap between two frames.
            int64_t step = int64_t{call.State.Time} - _firstTimeMs;
            // The difference of two 32-bit times may not fit into 32 bits: from 2147483647 to
            // -2147483648 it is -4294967295, which is clamped to INT32_MIN.
            _result.Run.StepMs = static_cast<int32_t>(std::clamp<int64_t>(step, INT32_MIN, INT32_MAX));
        }
        if (_result.Frames == 1) _firstTimeMs = call.State.Time;

        // Shared by all comparisons of the frame, so a frame with several differing outputs counts
        // once in DifferingFrames.
        bool differs = false;
        Compare(0, call.Handles.Brake, now.Brake, differs);
        Compare(1, call.Handles.Power, now.Power, differs);
        Compare(2, call.Handles.Reverser, now.Reverser, differs);
        Compare(3, call.Handles.ConstantSpeed, now.ConstantSpeed, differs);
        // An array the host did not pass has no results to compare, so the condition skips its
        // loop altogether.
        for (size_t i = 0; call.HasPanel && i < _panel.size(); ++i)
            Compare(PanelSlot + i, call.PanelLeft[i], _panel[i], differs);
        for (size_t i = 0; call.HasSound && i < _sound.size(); ++i)
            Compare(SoundSlot + i, call.SoundLeft[i], _sound[i], differs);
        if (differs) ++_result.DifferingFrames;
        // Replaced at the end, since the code above needs what the recorded module left in the
        // frame before.
        _recordedPanel = call.PanelLeft;
        _recordedSound = call.SoundLeft;

        FrameRecord frame;
        frame.TimeMs = call.State.Time;
        frame.Location = call.State.Location;
        frame.Speed = call.State.Speed;
        frame.Ordered = _ordered;
        frame.Returned = now;
        frame.KeysDown = _keysDown;
        Log().Frame(frame, panelBefore, _panel, soundBefore, _sound);
        // Has to follow the Frame call, which appends the record that back() refers to here.
        _result.Run.Frames.back().Recorded = Log().Recorded(call.Handles, call.PanelLeft, call.SoundLeft);
    }

    recording::RecordingReader _reader;
    ReplayResult _result;
    std::optional<LogFileRedirection> _logRedirection;  // outlives the module
    std::unique_ptr<HostModule> _host;
    // Works on _result.Run, so it is declared after _result and destroyed before it.
    std::optional<RunLog> _log;
    std::array<std::string, AtsArrayLength> _panelNames, _soundNames;
    std::array<Slot, SlotCount> _slots;
    std::optional<ModuleLog> _moduleLog;  // the decision lines of the module's log
    // Both arrays as this module left them in the last frame, and as the recorded one did
    // (before the first frame both count as all 0, as in the recording).
    ElementArray _panel{}, _sound{};
    ElementArray _recordedPanel{}, _recordedSound{};
    AtsHandles _ordered{};
    uint16_t _keysDown = 0;
    int32_t _lastTimeMs = 0, _firstTimeMs = 0;
    double _lastLocation = 0, _lastSpeed = 0;
    bool _ended = false, _disposed = false, _nonFiniteNoted = false;
};

std::string Where(const ReplayDifference& difference) {
    // Dividing by 1000.0 keeps the milliseconds: 12345 gives 12.345 s, where an integer division
    // would give 12.
    return "frame " + std::to_string(difference.Frame) + " at " + Fixed(difference.TimeMs / 1000.0, 3) + " s, " +
           Fixed(difference.Location, 2) + " m";
}
}  // namespace

ReplayResult ReplayRecording(const ReplaySettings& settings) {
    // The Replay is a temporary, destroyed at the end of this statement. The module's host and the
    // log redirection are gone before the report is put together.
    ReplayResult result = Replay(settings).Run();
    result.Run.Closing = ReplayReport(result);
    return result;
}

std::string ReplayReport(const ReplayResult& result) {
    std::string text;
    for (const auto& note : result.Notes) text += "Note: " + note + "\n";
    // A differing GetPluginVersion result also sets First, so a replay with equal frames is not
    // called equal when that result changed; it then reports 0 differing frames.
    if (!result.First) {
        text += "Equal: all " + std::to_string(result.Frames) + " frames give the recorded results\n";
        return text;
    }
    const ReplayDifference& first = *result.First;
    text += "First difference: " + Where(first) + ": " + first.Output + " recorded " + std::to_string(first.Recorded) +
            ", now " + std::to_string(first.Now) + "\n";
    text +=
        "Differing frames: " + std::to_string(result.DifferingFrames) + " of " + std::to_string(result.Frames) + "\n";
    if (result.OtherDifferences)
        text += "Differing GetPluginVersion results: " + std::to_string(result.OtherDifferences) + "\n";
    text += "Differences by output (the first differing frame, recorded and now there, how many frames differ):\n";
    for (const auto& difference : result.Differences) {
        // For this output the Frames member counts calls, so the text has to name them so.
        bool call = difference.Type == Kind::PluginVersion;
        text +=
            "  " + difference.Output + ": " + difference.RecordedText + " recorded, " + difference.NowText +
            " now; from " + Where(difference.First) + "; " + std::to_string(difference.Frames) +
            (call ? (difference.Frames == 1 ? " call" : " calls") : (difference.Frames == 1 ? " frame" : " frames")) +
            "\n";
    }
    return text;
}

std::string DifferencesCsv(const ReplayResult& result) {
    std::string text =
        "output,kind,element,name,first_frame,first_time_s,first_location_m,recorded,now,recorded_text,now_text,"
        "differing_frames,stretches\n";
    for (const auto& d : result.Differences) {
        std::string stretches;
        // Stretches are joined with blanks, as in "12-15 40-40", so that the column needs no
        // quoting.
        for (const auto& [from, to] : d.Stretches)
            stretches += (stretches.empty() ? "" : " ") + std::to_string(from) + "-" + std::to_string(to);
        text += Quoted(d.Output) + "," + KindName(d.Type) + "," + (d.Element < 0 ? "" : std::to_string(d.Element)) +
                "," + Quoted(d.Name) + "," + std::to_string(d.First.Frame) + "," + Fixed(d.First.TimeMs / 1000.0, 3) +
                "," + Fixed(d.First.Location, 3) + "," + std::to_string(d.First.Recorded) + "," +
                std::to_string(d.First.Now) + "," + Quoted(d.RecordedText) + "," + Quoted(d.NowText) + "," +
                std::to_string(d.Frames) + "," + stretches + "\n";
    }
    return text;
}

fs::path WriteDifferences(const ReplayResult& result) {
    fs::path path = result.Run.RunFolder / "differences.csv";
    // Binary mode keeps the line ends as written; in text mode Windows would turn each "\n" into
    // "\r\n".
    std::ofstream stream(path, std::ios::binary);
    stream << DifferencesCsv(result);
    // A file that could not be opened leaves the stream in a failed state as well, so this one
    // test covers both the opening and the writing above.
    if (!stream) throw std::runtime_error("Cannot write " + PathText(path));
    return path;
}
}  // namespace simulator
