#include "tools/simulator/replay.hpp"

#include <stdexcept>

#include "platform/file_system.hpp"
#include "tools/host/host_module.hpp"
#include "tools/recording/recording_reader.hpp"
#include "tools/simulator/library_scope.hpp"
#include "tools/simulator/module_configuration.hpp"
#include "tools/simulator/run_folder.hpp"
#include "tools/simulator/run_log.hpp"
#include "tools/simulator/text_format.hpp"

namespace simulator {
namespace fs = std::filesystem;
using recording::CallKind;
using recording::RecordedCall;

namespace {
class Replay {
public:
    explicit Replay(const ReplaySettings& settings) : _reader(PathText(settings.Recording)) {
        const std::string& recorded = _reader.Info().ModulePath;
        if (!settings.Module && recorded.empty())
            throw std::runtime_error("The recording " + PathText(settings.Recording) +
                                     " names no module; give one with --module");
        fs::path module = settings.Module ? fs::absolute(*settings.Module) : fs::u8path(recorded);
        if (!fs::is_regular_file(module))
            throw std::runtime_error("The module file does not exist: " + PathText(module) +
                                     (settings.Module ? "" : " (the recorded module; give another with --module)"));
        PrepareOutputFolder(settings.Output);
        RunRecord& run = _result.Run;
        run.ScenarioFile = settings.Recording;
        run.FromRecording = true;
        run.Title = "Replay of a recording of " + (recorded.empty() ? std::string("an unnamed module") : recorded);
        run.ModuleSource = module;
        run.ModuleCopy = module;
        run.RunFolder = settings.Output;
        run.Configuration = ReadModuleConfiguration(module);
        fs::path log;
        if (run.Configuration.LogFilePath) {
            std::string name(platform::LastPathComponent(*run.Configuration.LogFilePath));
            log = settings.Output / fs::path(std::u8string(name.begin(), name.end()));
            _result.ModuleLog = log;
        }
        _logRedirection.emplace(log);
        _host = std::make_unique<HostModule>(PathText(module));
    }

    ReplayResult Run() {
        RecordedCall call;
        while (_reader.Next(call)) Play(call);
        if (!_ended && !_disposed)
            _result.Notes.push_back("the recording ends without Dispose: the host stopped without it, or the file was cut "
                                    "short after its last complete chunk");
        return std::move(_result);
    }

private:
    RunLog& Log() {
        if (!_log) _log.emplace(_result.Run, _result.Run.Vehicle.BrakeNotches + 1, std::nullopt, std::nullopt);
        return *_log;
    }
    void Event(RunEvent::Kind kind, std::string text) {
        Log().Add(kind, _lastTimeMs, _lastLocation, _lastSpeed, std::move(text));
    }
    // Keeps the first difference, and tells it in the timeline.
    void First(std::string output, int32_t recorded, int32_t now) {
        if (_result.First) return;
        Event(RunEvent::Kind::Note, "first difference from the recording: " + output + " recorded " +
                                        std::to_string(recorded) + ", now " + std::to_string(now));
        _result.First = ReplayDifference{_result.Frames, _lastTimeMs, _lastLocation, std::move(output), recorded, now};
    }
    void Differ(const char* output, size_t element, int32_t recorded, int32_t now, bool& frameDiffers) {
        if (recorded == now) return;
        if (!_result.First) First(element == NoElement ? output : output + (" " + std::to_string(element)), recorded, now);
        frameDiffers = true;
    }
    static constexpr size_t NoElement = static_cast<size_t>(-1);

    void Play(const RecordedCall& call) {
        _disposed = false;
        switch (call.Kind) {
            case CallKind::End:
                _ended = true;
                _result.Notes.push_back(call.Reason == recording::EndReason::SizeLimit
                                            ? "the recording stops after frame " + std::to_string(_result.Frames) +
                                                  ": it reached the recorder's size limit"
                                            : "the recording stops after frame " + std::to_string(_result.Frames) +
                                                  ": the disk did not keep up with the recorder");
                break;
            case CallKind::Load: _host->Load(); break;
            case CallKind::Dispose:
                _host->Dispose();
                _disposed = true;
                break;
            case CallKind::GetPluginVersion: {
                int32_t now = _host->GetPluginVersion();
                if (now != call.Value) {
                    ++_result.OtherDifferences;
                    First("the result of GetPluginVersion", call.Value, now);
                }
                break;
            }
            case CallKind::SetVehicleSpec:
                _host->SetVehicleSpec(call.Spec);
                _result.Run.Vehicle = call.Spec;
                _ordered = AtsHandles{};
                _log.reset();
                break;
            case CallKind::Initialize:
                _host->Initialize(call.Value);
                Event(RunEvent::Kind::Note, "Initialize with handle position " + std::to_string(call.Value));
                break;
            case CallKind::Elapse: Frame(call); break;
            case CallKind::SetPower:
                _host->SetPower(call.Value);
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
                if (call.Value >= 0 && call.Value < AtsKeyCount) _keysDown |= static_cast<uint16_t>(1u << call.Value);
                Event(RunEvent::Kind::Driver, "driver: press " + KeyName(call.Value));
                break;
            case CallKind::KeyUp:
                _host->KeyUp(call.Value);
                if (call.Value >= 0 && call.Value < AtsKeyCount) _keysDown &= static_cast<uint16_t>(~(1u << call.Value));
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
            case CallKind::SetBeaconData: {
                _host->SetBeaconData(call.Beacon);
                std::string names;
                for (const auto& kind : _result.Run.Configuration.KindsOfBeacon(call.Beacon.Type))
                    names += (names.empty() ? "" : ", ") + kind;
                _result.Run.Beacons.push_back(BeaconPass{_lastTimeMs, _lastLocation, call.Beacon, names});
                Event(RunEvent::Kind::Line, BeaconText(call.Beacon, names));
                break;
            }
        }
    }

    void Frame(const RecordedCall& call) {
        _panel = call.PanelPassed;
        _sound = call.SoundPassed;
        AtsHandles now = _host->Elapse(call.State, call.HasPanel ? _panel.data() : nullptr,
                                       call.HasSound ? _sound.data() : nullptr);
        ++_result.Frames;
        _lastTimeMs = call.State.Time;
        _lastLocation = call.State.Location;
        _lastSpeed = call.State.Speed;
        if (_result.Frames == 2) _result.Run.StepMs = call.State.Time - _firstTimeMs;
        if (_result.Frames == 1) _firstTimeMs = call.State.Time;

        bool differs = false;
        Differ("brake", NoElement, call.Handles.Brake, now.Brake, differs);
        Differ("power", NoElement, call.Handles.Power, now.Power, differs);
        Differ("reverser", NoElement, call.Handles.Reverser, now.Reverser, differs);
        Differ("constant speed", NoElement, call.Handles.ConstantSpeed, now.ConstantSpeed, differs);
        for (size_t i = 0; call.HasPanel && i < _panel.size(); ++i)
            Differ("panel element", i, call.PanelLeft[i], _panel[i], differs);
        for (size_t i = 0; call.HasSound && i < _sound.size(); ++i)
            Differ("sound element", i, call.SoundLeft[i], _sound[i], differs);
        if (differs) ++_result.DifferingFrames;

        FrameRecord frame;
        frame.TimeMs = call.State.Time;
        frame.Location = call.State.Location;
        frame.Speed = call.State.Speed;
        frame.Ordered = _ordered;
        frame.Returned = now;
        frame.KeysDown = _keysDown;
        Log().Frame(frame, call.PanelPassed, _panel, call.SoundPassed, _sound);
    }

    recording::RecordingReader _reader;
    ReplayResult _result;
    std::optional<LogFileRedirection> _logRedirection;  // outlives the module
    std::unique_ptr<HostModule> _host;
    std::optional<RunLog> _log;
    ElementArray _panel{}, _sound{};
    AtsHandles _ordered{};
    uint16_t _keysDown = 0;
    int32_t _lastTimeMs = 0, _firstTimeMs = 0;
    double _lastLocation = 0, _lastSpeed = 0;
    bool _ended = false, _disposed = false;
};
}  // namespace

ReplayResult ReplayRecording(const ReplaySettings& settings) { return Replay(settings).Run(); }

std::string ReplayReport(const ReplayResult& result) {
    std::string text;
    for (const auto& note : result.Notes) text += "Note: " + note + "\n";
    if (!result.First) {
        text += "Equal: all " + std::to_string(result.Frames) + " frames give the recorded results\n";
        return text;
    }
    const ReplayDifference& first = *result.First;
    text += "First difference: frame " + std::to_string(first.Frame) + " at " + Fixed(first.TimeMs / 1000.0, 3) +
            " s, " + Fixed(first.Location, 2) + " m: " + first.Output + " recorded " + std::to_string(first.Recorded) +
            ", now " + std::to_string(first.Now) + "\n";
    text += "Differing frames: " + std::to_string(result.DifferingFrames) + " of " + std::to_string(result.Frames) + "\n";
    if (result.OtherDifferences)
        text += "Differing GetPluginVersion results: " + std::to_string(result.OtherDifferences) + "\n";
    return text;
}
}  // namespace simulator
