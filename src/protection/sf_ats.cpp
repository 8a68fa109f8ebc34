/*
 * Runs the train protection as a behaviour of the simulation. Awake binds the panel and sound
 * elements, sets the outputs to show after a fault and connects the beacon map to ReceiveBeacon;
 * OnStart then initialises the controllers. A frame reads keys and lines into SLogic, advances the
 * S and SN controllers, applies the emergency brake on demand and writes lamps and sounds. Beacons
 * take a separate path: Decide acts on the controllers and returns a record, which Tell hands to
 * the observer and the log. The two paths meet in the controllers and in _warning, which lets a
 * later unacknowledged warning name its beacon.
 */
#include "protection/sf_ats.hpp"

#include <optional>
#include <string>
#include <vector>

#include "runtime/ats_named_io_array_extensions.hpp"
#include "runtime/ats_plugin_parameters.hpp"
#include "platform/ats_error.hpp"
#include "base/ats_debug.hpp"
#include "runtime/ats_log_file.hpp"
#include "runtime/ats_simulation_environment.hpp"

namespace {
// Finds the element registered for constants[position] of table.
IoElement Element(const AtsNamedIoArray& array, const AtsConstantsTable& table, size_t position) {
    return IoElement::Find(array, table, table.Constants[position]);
}

// Two elements of one table on one number would leave the later one
// unregistered: a lamp never lit, the reset or the acknowledgement never read.
// Refused, naming both keys and the number.
void RequireOwnNumbers(const AtsConstantsTable& table, const std::vector<int32_t>& numbers, const char* what) {
    // Compares each number with those before it and throws at the first match: for 10, 11, 10 the
    // keys at positions 0 and 2 are named. This relies on numbers[i] belonging to
    // table.Constants[i].
    for (size_t later = 1; later < numbers.size(); ++later) {
        for (size_t earlier = 0; earlier < later; ++earlier) {
            if (numbers[earlier] != numbers[later]) continue;
            throw InvalidArgumentError("SfAts: " + std::string(AtsPluginParameters::PluginParametersFileName) +
                                       ": The " + what + " elements '" + std::string(table.Constants[earlier].Name) +
                                       "' and '" + std::string(table.Constants[later].Name) + "' are both on element " +
                                       std::to_string(numbers[later]) + "; each needs a number of its own.");
        }
    }
}

// A behaviour of higher priority that registered one of these numbers (or one
// of these names, elsewhere) leaves the element unregistered here: a lamp never
// lit, a line never read. Refused like two of the protection's own elements on
// one number, after a Warning line.
void RequireRegistered(const AtsNamedIoArray& array, const AtsConstantsTable& table,
                       const std::vector<int32_t>& numbers, const char* what) {
    for (size_t position = 0; position < numbers.size(); ++position) {
        const std::string name(table.Constants[position].Name);
        const int32_t number = numbers[position];
        std::optional<int32_t> registered = array.IndexOf(name);
        // An empty optional differs from any number, so this passes on two cases: the name is
        // registered on another element, or it is not registered at all. In the second case the
        // holder is looked up below by the number.
        if (registered == number) continue;
        std::string holder;
        if (registered) {
            holder = "the name '" + name + "' on element " + std::to_string(*registered);
        } else {
            for (const auto& [other, index] : array.ArrayTable())
                if (index == number) holder = "'" + other + "'";
        }
        AtsDebug::LogWarning("SfAts: Awake: ", table.Name, ".", name, ": element ", number,
                             " is not registered: another behaviour holds ", holder);
        throw InvalidArgumentError("SfAts: " + std::string(AtsPluginParameters::PluginParametersFileName) + ": The " +
                                   what + " element '" + name + "' is on element " + std::to_string(number) +
                                   ", which another behaviour holds (" + holder + "); give '" + name +
                                   "' a number of its own.");
    }
}
}  // namespace

void SfAts::Awake(AtsSimulationEnvironment& environment) {
    using AtsNamedIoArrayExtensions::SetNameAndIndexFromPluginParameters;
    const std::vector<int32_t> panelNumbers =
        SetNameAndIndexFromPluginParameters(environment.PanelOperations, PanelTypes::Table);
    // Clashes among the protection's own elements are checked before those with other behaviours.
    // Otherwise RequireRegistered would find the later of two own elements unregistered and blame
    // another behaviour for the number.
    RequireOwnNumbers(PanelTypes::Table, panelNumbers, "panel");
    RequireRegistered(environment.PanelOperations, PanelTypes::Table, panelNumbers, "panel");
    const std::vector<int32_t> soundNumbers =
        SetNameAndIndexFromPluginParameters(environment.SoundOperations, SoundTypes::Table);
    RequireOwnNumbers(SoundTypes::Table, soundNumbers, "sound");
    RequireRegistered(environment.SoundOperations, SoundTypes::Table, soundNumbers, "sound");

    // Names are never removed, so the elements are looked up once.
    const AtsNamedIoArray& panel = environment.PanelOperations;
    // The literal positions here and for the sounds below follow the order of the Constants in the
    // two tables, so reordering a table means changing them as well.
    _whiteLamp = Element(panel, PanelTypes::Table, 0);
    _redLamp = Element(panel, PanelTypes::Table, 1);
    _lineE4 = Element(panel, PanelTypes::Table, 2);
    _lineA4 = Element(panel, PanelTypes::Table, 3);
    const AtsNamedIoArray& sound = environment.SoundOperations;
    Bell.BellElement = Element(sound, SoundTypes::Table, 0);
    Chime.ChimeElement = Element(sound, SoundTypes::Table, 1);
    Chime.ChimeLeftElement = Element(sound, SoundTypes::Table, 2);
    Chime.ChimeRightElement = Element(sound, SoundTypes::Table, 3);
    // Has to list every element a frame reads or writes. Update tests this one index and then
    // accesses the arrays unchecked, so an element left out could lie beyond the end of its array
    // unnoticed.
    _lastIndex = IoElement::LastIndex({_whiteLamp, _redLamp, _lineE4, _lineA4, Bell.BellElement, Chime.ChimeElement,
                                       Chime.ChimeLeftElement, Chime.ChimeRightElement});

    // A fault from now on shows as a protection fault: the red lamp lit, the
    // white lamp (system up) dark, and no sound left looping.
    AtsFailSafeOutputs& failSafe = environment.FailSafeOutputs;
    // Comes after the lookups, because it needs the element numbers they found.
    failSafe.SetPanel(_whiteLamp.Index(), 0);
    failSafe.SetPanel(_redLamp.Index(), 1);
    for (const IoElement& element :
         {Bell.BellElement, Chime.ChimeElement, Chime.ChimeLeftElement, Chime.ChimeRightElement})
        failSafe.SetSound(element.Index(), AtsSoundControlInstruction::Stop);

    // The handler captures this, so the object must stay where it is once Awake has run: a copy or
    // a moved object would carry a handler that still acts on the old one.
    BeaconTranslation.SetupBeaconTranslationMap(
        [this](const BeaconTable& beaconTable, const AtsBeaconData& beaconData) {
            ReceiveBeacon(beaconTable, beaconData);
        });

    // When trace lines are requested, this replaces an observer set before Awake; one assigned
    // afterwards replaces the tracing in turn. The level is tested inside the observer before
    // TraceText builds a string that would not be logged.
    if (AtsLogFile::TraceRequested())
        DecisionObserver = [](const ProtectionDecision& decision) {
            if (AtsDebug::Passes(LogLevelType::Information))
                AtsDebug::Log(decision.TraceText(), LogLevelType::Information);
        };
}

// Initialises the controllers alone: the elements and the beacon map bound in Awake stay in place,
// and the handle position is not used.
void SfAts::OnStart(AtsInitialHandlePosition) {
    SLogic.Initialize();
    SnLogic.Initialize();
    StLogic.Initialize();
}

void SfAts::Update() {
    AtsSimulationEnvironment& environment = *AtsSimulationEnvironment::Instance();
    AtsNamedIoArray& panel = environment.PanelOperations;
    AtsNamedIoArray& sound = environment.SoundOperations;
    // Checked once for every element instead of at each read and write. When
    // the check fails, the frame checks every access, so that the index error
    // comes at the first element outside the array, the accesses before it done.
    if (panel.Holds(_lastIndex) && sound.Holds(_lastIndex)) [[likely]] {
        // One index is tested against both arrays, although it may belong to just one of them.
        // With a highest panel element of 40 and a sound array of 30, the frame takes
        // UpdateChecked even if every sound element fits; the outcome is the same, with a check at
        // each access.
        UncheckedIoArray uncheckedPanel(panel), uncheckedSound(sound);
        Update(environment, uncheckedPanel, uncheckedSound);
    } else {
        UpdateChecked(environment);
    }
}

void SfAts::UpdateChecked(AtsSimulationEnvironment& environment) {
    // The template argument is spelled out because deduction would pick AtsNamedIoArray, the
    // declared type of both arrays.
    Update<AtsIoArray>(environment, environment.PanelOperations, environment.SoundOperations);
}

template <class IoArray>
void SfAts::Update(AtsSimulationEnvironment& environment, IoArray& panel, IoArray& sound) {
    // The order matters: the controller must see this frame's keys and lines before it advances,
    // and the brake and the outputs must follow its new state. Writing the outputs earlier would
    // show them a frame late.
    ReadInputs(environment, panel);
    SLogic.Update(environment.DeltaTime());
    SnLogic.Update();
    if (SLogic.OutApplyBrake()) {
        // Looked at while the brake is demanded. TellUnacknowledged clears the flag, so the event
        // is told once, whereas the brake is applied again in each frame that demands it.
        if (SLogic.Unacknowledged()) [[unlikely]]
            TellUnacknowledged();
        environment.ControlHandle()->ApplyEmergencyBrake();
    }
    WriteOutputs(environment, panel, sound);
}

template <class IoArray>
void SfAts::ReadInputs(const AtsSimulationEnvironment& environment, const IoArray& panel) {
    using namespace AtsSimulationEnvironmentExtensions;
    // The reset first: the others are then set after its rare call.
    SLogic.InAtsReSw = false;
    if (IsPressedKey(environment, AtsKey::B1)) [[unlikely]] {
        // With E4 at 0 the input stays false, so holding B1 resets nothing. The key is read as
        // held, so the reset reaches SLogic in the frame the line goes live, without a new press.
        SLogic.InAtsReSw = _lineE4.Read(panel) != 0;
        if (!SLogic.InAtsReSw) TellResetRefused(environment);
    }
    // S counts for as long as it is held, A1 just when it is pressed.
    SLogic.InAtsCPb = IsPressedKey(environment, AtsKey::S);
    SLogic.InAtsWrPb = IsTriggeredKey(environment, AtsKey::A1);
    SLogic.InA4 = _lineA4.Read(panel) != 0;
}

template <class IoArray>
void SfAts::WriteOutputs(const AtsSimulationEnvironment& environment, IoArray& panel, IoArray& sound) {
    _whiteLamp.Write(panel, SLogic.OutWhiteLamp() ? 1 : 0);
    _redLamp.Write(panel, SLogic.OutRedLamp() ? 1 : 0);
    // Both flags must be set before the Update calls below, or the sounds would follow the
    // previous frame's state.
    Bell.Enabled = SLogic.OutBell();
    Chime.Enabled = SLogic.OutChime();
    Bell.Update(sound);
    Chime.Update(sound, environment);
}

void SfAts::OnBeaconDataReceived(AtsBeaconData beaconData) {
    // True means that a row took the beacon, and ReceiveBeacon has then already told its decision.
    // Otherwise a record is made here, with BeaconKind left at -1.
    if (BeaconTranslation.Dispatch(beaconData)) return;
    ProtectionDecision decision;
    decision.What = ProtectionDecision::Kind::NoBeaconKind;
    decision.Beacon = beaconData;
    decision.Location = AtsSimulationEnvironment::Instance()->CurrentStates().Location();
    Tell(decision);
}

void SfAts::ReceiveBeacon(const BeaconTable& beaconTable, const AtsBeaconData& beaconData) {
    ProtectionDecision decision = Decide(beaconTable, beaconData);
    // Stored for TellUnacknowledged, which runs in a later frame when the beacon is no longer at
    // hand. A new warning replaces it; other decisions leave it alone.
    if (decision.What == ProtectionDecision::Kind::Warning) _warning = decision;
    Tell(decision);
}

ProtectionDecision SfAts::Decide(const BeaconTable& beaconTable, const AtsBeaconData& beaconData) {
    using Kind = ProtectionDecision::Kind;
    const AtsSimulationEnvironment& environment = *AtsSimulationEnvironment::Instance();
    bool justInitialized = environment.WasJustInitialized();
    bool signalZero = beaconData.Signal == 0;
    ProtectionDecision decision;
    decision.BeaconKind = beaconTable.BeaconTypeIndex;
    decision.Beacon = beaconData;
    decision.Location = environment.CurrentStates().Location();
    // The controller call is the first argument at each use, so by the time its comparison is
    // recorded here the controller has already acted.
    auto compared = [&decision](const ProtectionComparison& comparison, Kind reached, Kind notReached) {
        decision.Value = comparison.Value;
        decision.Limit = comparison.Limit;
        decision.What = comparison.Reached ? reached : notReached;
    };
    // Returns true when the beacon is to be ignored, with the reason already in What, so the
    // caller breaks before touching a controller. The start-up test goes first: a beacon at signal
    // 1 before the first frame is recorded as IgnoredJustInitialized, not as IgnoredSignal.
    auto guarded = [&](bool needsSignalZero) {
        if (justInitialized)
            decision.What = Kind::IgnoredJustInitialized;
        else if (needsSignalZero && !signalZero)
            decision.What = Kind::IgnoredSignal;
        else
            return false;
        return true;
    };
    switch (beaconTable.BeaconTypeIndex) {
        case BeaconTypes::Long:
            if (guarded(true)) break;
            SLogic.ReceiveS();
            decision.What = Kind::Warning;
            break;
        case BeaconTypes::Short:
            if (guarded(true)) break;
            SnLogic.ReceiveSn(SLogic);
            decision.What = Kind::Stop;
            break;
        case BeaconTypes::SpeedLimitBySignal:
            if (guarded(true)) break;
            compared(StLogic.ReceiveScs(beaconData, SLogic), Kind::Stop, Kind::NotReached);
            break;
        case BeaconTypes::SpeedLimitImmediately:
            // With false the signal is not looked at, so this limit and the one by point hold at
            // any signal.
            if (guarded(false)) break;
            compared(SnLogic.ReceiveSc(beaconData, SLogic), Kind::Stop, Kind::NotReached);
            break;
        case BeaconTypes::SpeedLimitByPoint:
            if (guarded(false)) break;
            compared(SLogic.ReceiveSForSpeedLimit(beaconData), Kind::Warning, Kind::NotReached);
            break;
        case BeaconTypes::IllegalDeparturePreventionTimerStart:
            // Has no guard: the timer starts at any signal, and also before the run's first frame.
            SnLogic.StartIllegalDeparturePrevention();
            decision.What = Kind::TimerStarted;
            break;
        case BeaconTypes::IllegalDeparturePrevention:
            if (guarded(true)) break;
            // Read before the check, so the record shows the timer as the check found it.
            decision.TimerRunning = SnLogic.IllegalDeparturePrevention.IsEnabled();
            compared(SnLogic.ReceiveSnForIllegalDeparture(beaconData, SLogic), Kind::Stop, Kind::WithinTime);
            break;
        case BeaconTypes::InitializationMode:
            // The whole-number quotient by 100 is 2 exactly for this range.
            if (beaconData.Optional >= StartUpSkipFrom && beaconData.Optional <= StartUpSkipTo) {
                // Both bounds belong to the range: 200 and 299 get here, 199 and 300 do not. No
                // guard applies, so the start-up can be skipped before the first frame.
                SLogic.SkipInitialization();
                decision.What = Kind::StartUpSkipped;
            } else {
                decision.What = Kind::NoEffect;
            }
            break;
        // A row exists but its kind has no case above. That differs from NoBeaconKind, where no
        // row took the beacon, and it is not Logged.
        default: decision.What = Kind::NoEffect; break;
    }
    return decision;
}

void SfAts::Tell(const ProtectionDecision& decision) {
    // Calling an empty std::function throws, hence the test.
    if (DecisionObserver) DecisionObserver(decision);
    // Tested before the text is built, so a decision that will not be logged costs neither the
    // string nor the list. The numbers are gathered for NoBeaconKind alone, the one kind whose
    // sentence uses them.
    if (decision.Logged() && AtsDebug::Passes(LogLevelType::Information)) {
        std::vector<int32_t> numbers;
        if (decision.What == ProtectionDecision::Kind::NoBeaconKind)
            for (const auto& row : BeaconTranslation.BeaconMap()) numbers.push_back(row.BeaconIndex);
        AtsDebug::Log(decision.LogText(numbers), LogLevelType::Information);
    }
}

void SfAts::TellUnacknowledged() {
    // Without this, the next braking frame would tell the same event again.
    SLogic.ClearUnacknowledged();
    // The copy supplies the beacon, its kind and the place where the warning started. What was
    // compared then is overwritten below with the acknowledgement timer and its limit, both in ms.
    ProtectionDecision decision = _warning;
    decision.What = ProtectionDecision::Kind::Unacknowledged;
    decision.Value = SLogic.URTimer();
    decision.Limit = TypeSController::AcknowledgementTime;
    decision.LineLive = SLogic.LineA4LiveDuringWarning();
    decision.KeyHeld = SLogic.KeySHeldDuringWarning();
    decision.LineElement = _lineA4.Index();
    Tell(decision);
}

void SfAts::TellResetRefused(const AtsSimulationEnvironment& environment) {
    // Once per press, and only while there is something to reset.
    if (!AtsSimulationEnvironmentExtensions::IsTriggeredKey(environment, AtsKey::B1) || !(SLogic.EmR() || SLogic.UR()))
        return;
    ProtectionDecision decision;
    decision.What = ProtectionDecision::Kind::ResetRefused;
    decision.Location = environment.CurrentStates().Location();
    decision.LineElement = _lineE4.Index();
    // The test above lets EmR or UR through, so false here means that UR alone is set. The beacon
    // fields keep their defaults, since a reset belongs to no beacon.
    decision.Braking = SLogic.EmR();
    Tell(decision);
}
