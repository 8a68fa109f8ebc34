/*
 * Plays a scenario against a module and records what happens. Each frame first applies the key
 * releases and items that are due, then calls the module, looks at its log and moves the train
 * with the handles the module returned; line items passed on the way are reported before the next
 * frame. Time, the key mask and the panel and sound arrays are shared by these steps, so their
 * order decides what the module sees in which frame. Preparation comes first and yields the
 * module's copy, its configuration and the host that the run drives.
 */
#include "tools/simulator/text_format.hpp"
#include "tools/simulator/simulation_run.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>

#include "runtime/ats_core.hpp"
#include "host/host_module.hpp"
#include "tools/simulator/library_scope.hpp"
#include "tools/simulator/module_log.hpp"
#include "tools/simulator/run_folder.hpp"
#include "tools/simulator/run_log.hpp"
#include "tools/simulator/decision_explanation.hpp"
#include "tools/simulator/beacon_kinds.hpp"
#include "tools/simulator/train_model.hpp"

namespace simulator {
namespace {

constexpr int32_t KeyS = static_cast<int32_t>(AtsKey::S);

// One run of one scenario. It keeps references to the scenario and the prepared module, so both
// must outlive it, and Run moves the record out, so it is called once. The Done lists run parallel
// to the scenario's item lists and let each item act a single time.
class Simulation {
public:
    Simulation(const Scenario& scenario, PreparedModule& module, const RunSettings& settings)
        : _scenario(scenario), _train(scenario.Train, scenario.Vehicle), _module(module) {
        _record.ScenarioFile = scenario.File;
        _record.Title = scenario.Title;
        _record.WatchedPanel = scenario.WatchedPanel;
        _record.WatchedSound = scenario.WatchedSound;
        _record.ModuleSource = module.Source;
        _record.ModuleOrigin = settings.ModuleOrigin;
        _notes = settings.Notes;
        _record.RunFolder = settings.Output;
        _record.Vehicle = scenario.Vehicle;
        _record.StepMs = scenario.StepMs;
        _record.ModuleCopy = module.Copy;
        _record.Configuration = module.Configuration;
        _redirectLog = settings.ModuleLog;
        // The log is either this run's own file, to which Run redirects the module, or one the
        // caller has already redirected. With neither, _moduleLog stays empty and TellDecisions
        // does nothing.
        if (settings.ModuleLog)
            _moduleLog.emplace(settings.Output / "module.log");
        else if (settings.RedirectedModuleLog)
            _moduleLog.emplace(*settings.RedirectedModuleLog);
        // Emergency is the notch above the service notches: with 8 brake notches it is 9.
        _emergency = scenario.Vehicle.BrakeNotches + 1;
        _log.emplace(_record, _emergency, scenario.LineA4Element, scenario.LineE4Element);
        // Target asks the log for the elements of lines A4 and E4, so the log must be built before
        // this loop.
        for (const auto& item : scenario.Panel) _log->MarkWritten(Target(std::get<PanelAction>(item.What)));
        _lineDone.assign(scenario.Line.size(), false);
        _driverDone.assign(scenario.Driver.size(), false);
        _panelDone.assign(scenario.Panel.size(), false);
        _panel.fill(0);
        // The simulator's sound array starts silent.
        _sound.fill(AtsSoundControlInstruction::Stop);
        // The arrays before the first frame equal the starting ones, so the starting values
        // themselves don't look like changes. The copy has to follow the fill above.
        _soundBefore = _sound;
        _panelBefore = _panel;
    }

    RunRecord Run() {
        for (auto& note : _notes) Note(std::move(note));
        if (_record.Configuration.LoadError)
            Note("the module's configuration fails at Load: " + *_record.Configuration.LoadError);
        if (_record.Configuration.HasErrors())
            Note(
                "the configuration has errors (see above): the module's Load fails, and every frame then returns "
                "the emergency brake");
        HostModule& host = *_module.Host;
        _host = &host;
        std::optional<LogFileRedirection> redirection;
        // The redirection starts before Load so that what the module logs while loading is caught,
        // and it lasts until Run returns, after Dispose. _redirectLog implies that _moduleLog is
        // set.
        if (_redirectLog) redirection.emplace(_moduleLog->File(), "Information");
        host.Load();
        // The log is looked at after each stage, because its entries are stamped with the time and
        // location of the moment they are read.
        TellDecisions();
        int32_t version = host.GetPluginVersion();
        // Another version is only noted; the run goes on.
        if (version != AtsCore::Version)
            Note("the module reports interface version " + std::to_string(version) + ", not " +
                 std::to_string(AtsCore::Version));
        host.SetVehicleSpec(_scenario.Vehicle);
        host.Initialize(_scenario.InitialHandlePosition);
        _beforeFirstFrame = true;
        // Comes after Initialize and before the first Elapse, so the module knows the beacons at
        // the starting point when its first frame begins.
        ReportLineItemsAtStart();

        // Rounded, not cut, so that a product just under a whole millisecond doesn't lose one.
        int32_t endMs = static_cast<int32_t>(std::llround(_scenario.EndTime * 1000.0));
        // Room for the frame at time 0 and for one beyond the end when the step doesn't divide it:
        // 1000 ms in steps of 300 gives frames at 0, 300, 600, 900 and 1200, which is 3 + 2.
        // StepMs must not be 0.
        _record.Frames.reserve(static_cast<size_t>(endMs / _scenario.StepMs) + 2);
        for (int32_t time = 0;; time += _scenario.StepMs) {
            _timeMs = time;
            // Items are applied before the frame, so the module sees them in this very Elapse.
            ApplyDue();
            Acknowledge();
            AtsHandles returned = Frame();
            TellDecisions();
            // Follows the frame, so that a tapped key is still down during Elapse and in the
            // frame's record.
            ReleaseTaps();
            ScheduleAcknowledgement();
            bool atEndLocation = _scenario.EndLocation && _train.Location() >= *_scenario.EndLocation;
            // Checked after the frame, so the moment of reaching the end time or end location is
            // still recorded, but the train doesn't move on from it.
            if (time >= endMs || atEndLocation) break;
            double before = _train.Location();
            // The train obeys the handles the module returned, not those the driver ordered; this
            // is how the module's braking takes effect.
            _train.Step(returned, _scenario.StepMs / 1000.0);
            // Items passed during the step carry the time of its end, which is also the time of
            // the next frame.
            _timeMs = time + _scenario.StepMs;
            ReportPassedLineItems(before, _train.Location());
            TellDecisions();
        }
        host.Dispose();
        // A last look, for what the module logged while it was disposed of.
        TellDecisions();
        _host = nullptr;
        return std::move(_record);
    }

private:
    template <class Array>
    static int32_t Read(const Array& array, int32_t element) {
        return RunLog::Read(array, element);
    }
    // The panel element an item writes to. The result is negative when the module has no element
    // for line A4 or E4, so callers must check it before using it as an index.
    int32_t Target(const PanelAction& panel) const {
        switch (panel.Which) {
            case PanelAction::Target::LineA4: return _log->LineA4();
            case PanelAction::Target::LineE4: return _log->LineE4();
            default: return panel.Element;
        }
    }

    void Add(RunEvent::Kind kind, std::string text) {
        _log->Add(kind, _timeMs, _train.Location(), _train.Speed(), std::move(text));
    }
    void Note(std::string text) { Add(RunEvent::Kind::Note, std::move(text)); }
    // What the module's log says it decided since the last look: its trace records explained, its decision
    // lines in its own words. beaconLocation: where the train passed the beacon just reported.
    // Runs that read the log only for the checks (a sweep's) look after each beacon, and pass over its lines.
    void TellDecisions(std::optional<double> beaconLocation = std::nullopt) {
        if (!_moduleLog || (!_redirectLog && !beaconLocation)) return;
        for (auto& entry : _moduleLog->NewEntries()) {
            if (!entry.Decision) {
                if (_redirectLog) Add(RunEvent::Kind::Module, "module's log: " + entry.Line);
                continue;
            }
            // A decision read after a beacon is explained at the beacon's location; the train
            // itself may already be further on, since it moves a whole step at a time.
            DecisionExplanation explanation =
                ExplainDecision(*entry.Decision, beaconLocation.value_or(_train.Location()), _record.Configuration);
            if (explanation.Line) Note(std::move(*explanation.Line));
            if (explanation.Check) {
                // The explanation doesn't settle the time of a check; it gets the time of this
                // look here.
                explanation.Check->TimeMs = _timeMs;
                _record.Checks.push_back(std::move(*explanation.Check));
            }
        }
    }

    bool Due(const Trigger& trigger) const {
        // The tolerance lets an item fire in its own frame when the product lands a hair above the
        // whole millisecond. An item between two frames waits for the later one: 1.01 s in steps
        // of 20 ms fires at 1020 ms.
        if (trigger.Type == Trigger::Kind::Time) return trigger.Value * 1000.0 <= _timeMs + 1e-6;
        // Location is polled as well: the item is due in the first frame at or beyond it.
        return _train.Location() >= trigger.Value;
    }

    // The driver who acknowledges by himself: a warning bell that started in this
    // frame gets its acknowledgement the scenario's time later. The bell of the
    // start-up, before the white lamp shows the system up, is no warning.
    void ScheduleAcknowledgement() {
        // Needs the record of the current frame, so it must run after Frame.
        const auto& frames = _record.Frames;
        bool bell = frames.back().BellOn;
        // Looks at the white lamp one frame back, so a bell that starts in the same frame as the
        // lamp doesn't count as a warning.
        bool up = frames.size() >= 2 && frames[frames.size() - 2].WhiteLamp != 0;
        // Only the start of the bell counts; one that rings on over many frames is acknowledged
        // once.
        if (bell && !_bellWasOn && up && _scenario.AcknowledgeAfter)
            _acknowledgements.push_back(_timeMs + *_scenario.AcknowledgeAfter * 1000.0);
        // Kept up to date even when nothing was scheduled, otherwise a bell from the start-up
        // would later pass for a new one.
        _bellWasOn = bell;
    }

    // Runs after ApplyDue, so an earlier hold of S that ends at this moment is released before S
    // is pressed again.
    void Acknowledge() {
        for (auto it = _acknowledgements.begin(); it != _acknowledgements.end();) {
            if (*it > _timeMs + 1e-6) {
                ++it;
                continue;
            }
            it = _acknowledgements.erase(it);
            KeyDown(KeyS);
            // The release is left to ApplyDue, in the first frame at least 1000 ms later.
            _holds.emplace_back(_timeMs + 1000.0, KeyS);
            std::string text = "driver: acknowledges, holds S for 1 s (" + Fixed(*_scenario.AcknowledgeAfter, 2) +
                               " s after the bell started)";
            Add(RunEvent::Kind::Driver, text);
        }
    }

    // Driver and panel items due before this frame, in file order at each moment.
    void ApplyDue() {
        // Releases come first: a key whose hold ends in the frame where it is pressed anew goes up
        // and then down, and stays down.
        for (auto it = _holds.begin(); it != _holds.end();) {
            if (it->first <= _timeMs + 1e-6) {
                KeyUp(it->second);
                it = _holds.erase(it);
            } else {
                ++it;
            }
        }
        for (size_t i = 0; i < _scenario.Line.size(); ++i) {
            const auto& item = _scenario.Line[i];
            // Only timed line items are handled here. Those with a location are reported between
            // frames, with the exact place where they were passed.
            if (_lineDone[i] || item.At.Type != Trigger::Kind::Time || !Due(item.At)) continue;
            _lineDone[i] = true;
            LineItem(item, std::nullopt);
        }
        for (size_t i = 0; i < _scenario.Driver.size(); ++i) {
            // Driver items may wait for a time or a location; either way they act once, at the
            // start of the first frame where they are due.
            if (_driverDone[i] || !Due(_scenario.Driver[i].At)) continue;
            _driverDone[i] = true;
            DriverItem(_scenario.Driver[i]);
        }
        for (size_t i = 0; i < _scenario.Panel.size(); ++i) {
            if (_panelDone[i] || !Due(_scenario.Panel[i].At)) continue;
            _panelDone[i] = true;
            const auto& panel = std::get<PanelAction>(_scenario.Panel[i].What);
            int32_t element = Target(panel);
            // The item is already marked as done, so this note appears once for it and not in
            // every later frame.
            if (element < 0) {
                Note("the module has no element for line " +
                     std::string(panel.Which == PanelAction::Target::LineA4 ? "A4" : "E4") +
                     "; name one in [panel] with 'A4 element =' or 'E4 element ='");
                continue;
            }
            // Compared with the live array, which the module writes too: a value already there
            // makes no event, while one the module has changed since is set again. The item writes
            // once and doesn't hold its value against the module.
            if (_panel[element] == panel.Value) continue;
            _panel[element] = panel.Value;
            std::string name = panel.Which == PanelAction::Target::LineA4   ? "line A4 "
                               : panel.Which == PanelAction::Target::LineE4 ? "line E4 "
                                                                            : "";
            Add(RunEvent::Kind::Panel,
                "panel " + name + "(element " + std::to_string(element) + ") = " + std::to_string(panel.Value));
        }
    }

    void KeyDown(int32_t key) {
        _host->KeyDown(key);
        // One bit for each key: key 2 sets the value 4. The mask has 16 bits, so keys from 0 to 15
        // fit. The frame record takes its pressed keys from here.
        _keysDown |= static_cast<uint16_t>(1u << key);
    }
    void KeyUp(int32_t key) {
        _host->KeyUp(key);
        _keysDown &= static_cast<uint16_t>(~(1u << key));
    }

    // Passes one driver action to the module and records it as text. Handle positions are also
    // kept in _ordered, so that a frame can show what the driver asked for beside what the module
    // returned.
    void DriverItem(const ScheduledAction& item) {
        std::string text = "driver: ";
        if (auto* handle = std::get_if<HandleAction>(&item.What)) {
            switch (handle->Which) {
                case HandleAction::Handle::Power:
                    _host->SetPower(handle->Position);
                    _ordered.Power = handle->Position;
                    text += "power " + std::to_string(handle->Position);
                    break;
                case HandleAction::Handle::Brake:
                    _host->SetBrake(handle->Position);
                    _ordered.Brake = handle->Position;
                    text += "brake " + std::to_string(handle->Position);
                    // The position above the last service notch is named in the text, since its
                    // number depends on the vehicle.
                    if (handle->Position == _emergency) text += " (emergency)";
                    break;
                case HandleAction::Handle::Reverser:
                    _host->SetReverser(handle->Position);
                    _ordered.Reverser = handle->Position;
                    text += "reverser " + std::string(handle->Position > 0   ? "forward"
                                                      : handle->Position < 0 ? "backward"
                                                                             : "neutral");
                    break;
            }
        } else if (auto* key = std::get_if<KeyAction>(&item.What)) {
            switch (key->Type) {
                case KeyAction::Kind::Press:
                    KeyDown(key->Key);
                    text += "press " + KeyName(key->Key);
                    break;
                case KeyAction::Kind::Release:
                    KeyUp(key->Key);
                    text += "release " + KeyName(key->Key);
                    break;
                case KeyAction::Kind::Tap:
                    KeyDown(key->Key);
                    // Remembered until after this frame's Elapse, where ReleaseTaps lifts the key.
                    _taps.push_back(key->Key);
                    text += "tap " + KeyName(key->Key);
                    break;
                case KeyAction::Kind::Hold:
                    KeyDown(key->Key);
                    // A hold of 0.5 s begun at 1000 ms is due for release at 1500 ms, or in the
                    // first frame after that.
                    _holds.emplace_back(_timeMs + key->HoldSeconds * 1000.0, key->Key);
                    text += "hold " + KeyName(key->Key) + " for " + Fixed(key->HoldSeconds, 2) + " s";
                    break;
            }
        } else if (auto* horn = std::get_if<HornAction>(&item.What)) {
            _host->HornBlow(horn->Horn);
            text += "horn " + std::to_string(horn->Horn);
        } else if (auto* door = std::get_if<DoorAction>(&item.What)) {
            if (door->Close)
                _host->DoorClose();
            else
                _host->DoorOpen();
            text += door->Close ? "doors close" : "doors open";
        }
        Add(RunEvent::Kind::Driver, text);
    }

    // Runs once after each Elapse, so a tap is down for a single frame however long the step is.
    void ReleaseTaps() {
        for (int32_t key : _taps) KeyUp(key);
        _taps.clear();
    }

    // Handles items at or behind the starting point. ReportPassedLineItems counts only locations
    // beyond where a step began, so an item exactly at the start would otherwise be missed.
    void ReportLineItemsAtStart() {
        double start = _train.Location();
        for (size_t i = 0; i < _scenario.Line.size(); ++i) {
            const auto& item = _scenario.Line[i];
            if (item.At.Type != Trigger::Kind::Location) continue;
            if (item.At.Value == start) {
                _lineDone[i] = true;
                LineItem(item, item.At.Value);
            } else if (item.At.Value < start && std::holds_alternative<BeaconAction>(item.What)) {
                // Marked as done, so that it isn't reported if the train rolls back and then
                // passes it going forward.
                _lineDone[i] = true;
                Note("the beacon of line " + std::to_string(item.Source.Line) + " at " + Fixed(item.At.Value, 1) +
                     " m lies behind the start (" + Fixed(start, 1) + " m) and is never passed");
            }
        }
    }

    // Line items whose location the front passed going forward, as the host reports them between frames.
    void ReportPassedLineItems(double before, double after) {
        if (after <= before) return;
        for (size_t i = 0; i < _scenario.Line.size(); ++i) {
            const auto& item = _scenario.Line[i];
            if (_lineDone[i] || item.At.Type != Trigger::Kind::Location) continue;
            // The start of the step is left out and its end included, so an item on the boundary
            // is reported once. With steps from 99.5 to 100 and from 100 to 100.5, a beacon at 100
            // belongs to the first.
            if (item.At.Value > before && item.At.Value <= after) {
                _lineDone[i] = true;
                // Passes the item's own location, not the train's at the end of the step. Several
                // items passed in one step are reported in file order.
                LineItem(item, item.At.Value);
            }
        }
    }

    // location is empty for a timed item, and a beacon is then placed where the train is now.
    void LineItem(const ScheduledAction& item, std::optional<double> location) {
        if (auto* signal = std::get_if<SignalAction>(&item.What)) {
            _host->SetSignal(signal->Signal);
            Add(RunEvent::Kind::Line, "signal " + std::to_string(signal->Signal));
        } else if (auto* gradient = std::get_if<GradientAction>(&item.What)) {
            // The gradient acts on the train model alone; the module isn't told of it.
            _train.SetGradient(gradient->PerMille);
            Add(RunEvent::Kind::Line, "gradient " + Fixed(gradient->PerMille, 1) + " per mille");
        } else if (auto* beacon = std::get_if<BeaconAction>(&item.What)) {
            Beacon(*beacon, location.value_or(_train.Location()));
        }
    }

    void Beacon(const BeaconAction& beacon, double location) {
        // A copy, because the type may be replaced below while the scenario stays unchanged.
        AtsBeaconData data = beacon.Data;
        const ModuleConfiguration& configuration = _record.Configuration;
        // A beacon given by kind takes its number from the module's configuration, so the same
        // scenario works with modules that number their beacons differently. The kind must be a
        // known one, since its table entry is used without a check.
        if (beacon.Kind)
            data.Type =
                ModuleConfiguration::NumberOf(configuration.Beacons, *beacon.Kind, FindBeaconKind(*beacon.Kind)->Value);
        // Looked up from the final number, so a beacon given by number gets its names too, and
        // several kinds may share one number.
        std::vector<std::string> kinds = configuration.KindsOfBeacon(data.Type);
        std::string names;
        for (const auto& kind : kinds) names += (names.empty() ? "" : ", ") + kind;
        _host->SetBeaconData(data);
        _record.Beacons.push_back(BeaconPass{_timeMs, location, data, names});

        std::string text = BeaconText(data, names);
        if (kinds.empty()) text += ": no beacon kind answers to this number";
        if (_beforeFirstFrame) text += "; reported before the run's first frame";
        Add(RunEvent::Kind::Line, text);
        // Read straight after the report, so that the entries the beacon caused are explained with
        // its location and not left for the look after the next frame.
        TellDecisions(location);
    }

    // Calls the module for one frame and records it. The location and speed are those before the
    // train's next step, and the returned handles are what that step will use.
    AtsHandles Frame() {
        AtsVehicleState state{};
        state.Location = _train.Location();
        // The module's interface takes the speed as a float; the record below keeps the full
        // double.
        state.Speed = static_cast<float>(_train.Speed());
        state.Time = _timeMs;
        // The module writes its panel and sound values straight into these arrays, which keep them
        // from frame to frame.
        AtsHandles returned = _host->Elapse(state, _panel.data(), _sound.data());
        _beforeFirstFrame = false;

        FrameRecord frame;
        frame.TimeMs = _timeMs;
        frame.Location = state.Location;
        frame.Speed = _train.Speed();
        frame.Gradient = _train.Gradient();
        frame.Ordered = _ordered;
        frame.Returned = returned;
        frame.KeysDown = _keysDown;
        // The arrays before are those at the end of the last frame, so panel items applied since
        // then count among this frame's changes. They are replaced only after the log has seen
        // both states.
        _log->Frame(frame, _panelBefore, _panel, _soundBefore, _sound);
        _panelBefore = _panel;
        _soundBefore = _sound;
        return returned;
    }

    const Scenario& _scenario;
    std::vector<std::string> _notes;
    TrainModel _train;
    PreparedModule& _module;
    RunRecord _record;
    std::optional<RunLog> _log;
    std::optional<ModuleLog> _moduleLog;
    // Not owned; set while Run works with the module and null otherwise. The item and key methods
    // use it without a check.
    HostModule* _host = nullptr;
    std::array<int32_t, AtsArrayLength> _panel{};
    std::array<int32_t, AtsArrayLength> _sound{};
    std::array<int32_t, AtsArrayLength> _panelBefore{};
    std::array<int32_t, AtsArrayLength> _soundBefore{};
    std::vector<bool> _lineDone, _driverDone, _panelDone;
    std::vector<int32_t> _taps;
    std::vector<std::pair<double, int32_t>> _holds;  // release time (ms), key
    std::vector<double> _acknowledgements;           // when the driver acknowledges (ms)
    bool _bellWasOn = false;
    AtsHandles _ordered{};
    uint16_t _keysDown = 0;
    int32_t _timeMs = 0;
    bool _beforeFirstFrame = false;  // Initialize was called, Elapse not yet
    bool _redirectLog = false;       // the run sends the module's log into its folder itself
    int32_t _emergency = 0;
};
}  // namespace

// The order matters: the run folder is made first and gives the path of the module's copy, then
// the configuration is read for that copy, and the host is created on it. Load isn't called here;
// the run does that.
PreparedModule PrepareModule(const std::filesystem::path& output, const std::filesystem::path& moduleFile,
                             const std::filesystem::path& configuration, const std::filesystem::path& copyName) {
    PreparedModule module;
    module.Source = moduleFile;
    module.Copy = PrepareRunFolder(output, moduleFile, configuration, copyName);
    module.Configuration = ReadModuleConfiguration(module.Copy, ReadKeysOfModuleFile(module.Copy));
    module.Host = std::make_unique<HostModule>(PathText(module.Copy));
    return module;
}

// The caller keeps the prepared module, which has to live until the run returns.
RunRecord RunScenario(const Scenario& scenario, PreparedModule& module, const RunSettings& settings) {
    return Simulation(scenario, module, settings).Run();
}

// Prepares a module for this run alone; it is released when the function returns, and the record
// is handed back by value.
RunRecord RunScenario(const Scenario& scenario, const RunSettings& settings) {
    PreparedModule module = PrepareModule(settings.Output, settings.Module, scenario.Configuration, settings.CopyName);
    return RunScenario(scenario, module, settings);
}
}  // namespace simulator
