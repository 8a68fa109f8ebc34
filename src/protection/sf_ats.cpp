#include "protection/sf_ats.hpp"

#include <optional>
#include <string>
#include <vector>

#include "parameter_files/ats_named_io_array_extensions.hpp"
#include "parameter_files/ats_plugin_parameters.hpp"
#include "platform/ats_error.hpp"
#include "runtime/ats_debug.hpp"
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
    for (size_t later = 1; later < numbers.size(); ++later) {
        for (size_t earlier = 0; earlier < later; ++earlier) {
            if (numbers[earlier] != numbers[later]) continue;
            throw InvalidArgumentError("SfAts: " + std::string(AtsPluginParameters::PluginParametersFileName) +
                                       ": The " + what + " elements '" + std::string(table.Constants[earlier].Name) +
                                       "' and '" + std::string(table.Constants[later].Name) +
                                       "' are both on element " + std::to_string(numbers[later]) +
                                       "; each needs a number of its own.");
        }
    }
}

// A behaviour of higher priority that registered one of these numbers (or one
// of these names, elsewhere) leaves the element unregistered here: a lamp never
// lit, a line never read. Refused like two of the protection's own elements on
// one number, after a Warning line.
void RequireRegistered(const AtsNamedIoArray& array, const AtsConstantsTable& table, const std::vector<int32_t>& numbers,
                       const char* what) {
    for (size_t position = 0; position < numbers.size(); ++position) {
        const std::string name(table.Constants[position].Name);
        const int32_t number = numbers[position];
        std::optional<int32_t> registered = array.IndexOf(name);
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
    RequireOwnNumbers(PanelTypes::Table, panelNumbers, "panel");
    RequireRegistered(environment.PanelOperations, PanelTypes::Table, panelNumbers, "panel");
    const std::vector<int32_t> soundNumbers =
        SetNameAndIndexFromPluginParameters(environment.SoundOperations, SoundTypes::Table);
    RequireOwnNumbers(SoundTypes::Table, soundNumbers, "sound");
    RequireRegistered(environment.SoundOperations, SoundTypes::Table, soundNumbers, "sound");

    // Names are never removed, so the elements are looked up once.
    const AtsNamedIoArray& panel = environment.PanelOperations;
    _whiteLamp = Element(panel, PanelTypes::Table, 0);
    _redLamp = Element(panel, PanelTypes::Table, 1);
    _lineE4 = Element(panel, PanelTypes::Table, 2);
    _lineA4 = Element(panel, PanelTypes::Table, 3);
    const AtsNamedIoArray& sound = environment.SoundOperations;
    Bell.BellElement = Element(sound, SoundTypes::Table, 0);
    Chime.ChimeElement = Element(sound, SoundTypes::Table, 1);
    Chime.ChimeLeftElement = Element(sound, SoundTypes::Table, 2);
    Chime.ChimeRightElement = Element(sound, SoundTypes::Table, 3);
    _lastPanelIndex = IoElement::LastIndex({_whiteLamp, _redLamp, _lineE4, _lineA4});
    _lastSoundIndex =
        IoElement::LastIndex({Bell.BellElement, Chime.ChimeElement, Chime.ChimeLeftElement, Chime.ChimeRightElement});

    // A fault from now on shows as a protection fault: the red lamp lit, the
    // white lamp (system up) dark, and no sound left looping.
    AtsFailSafeOutputs& failSafe = environment.FailSafeOutputs;
    failSafe.SetPanel(_whiteLamp.Index(), 0);
    failSafe.SetPanel(_redLamp.Index(), 1);
    for (const IoElement& element : {Bell.BellElement, Chime.ChimeElement, Chime.ChimeLeftElement, Chime.ChimeRightElement})
        failSafe.SetSound(element.Index(), AtsSoundControlInstruction::Stop);

    BeaconTranslation.SetupBeaconTranslationMap(
        [this](const BeaconTable& beaconTable, const AtsBeaconData& beaconData) { ReceiveBeacon(beaconTable, beaconData); });
}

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
    // the check fails, the checked accesses raise the error at the same
    // element as before.
    if (panel.Holds(_lastPanelIndex) && sound.Holds(_lastSoundIndex)) {
        UncheckedIoArray uncheckedPanel(panel), uncheckedSound(sound);
        Update(environment, uncheckedPanel, uncheckedSound);
    } else {
        Update<AtsIoArray>(environment, panel, sound);
    }
}

template <class IoArray> void SfAts::Update(AtsSimulationEnvironment& environment, IoArray& panel, IoArray& sound) {
    ReadInputs(environment, panel);
    SLogic.Update();
    SnLogic.Update();
    if (SLogic.OutApplyBrake()) {
        AtsControlHandle& handle = *environment.ControlHandle();
        handle.SetBrakePosition(handle.EmergencyBrake());
        handle.SetTractionPosition(0);
    }
    WriteOutputs(environment, panel, sound);
}

template <class IoArray> void SfAts::ReadInputs(const AtsSimulationEnvironment& environment, const IoArray& panel) {
    using namespace AtsSimulationEnvironmentExtensions;
    SLogic.InAtsCPb = IsPressedKey(environment, AtsKey::S);
    SLogic.InAtsReSw = IsPressedKey(environment, AtsKey::B1) && _lineE4.Read(panel) != 0;
    SLogic.InAtsWrPb = IsTriggeredKey(environment, AtsKey::A1);
    SLogic.InA4 = _lineA4.Read(panel) != 0;
}

template <class IoArray>
void SfAts::WriteOutputs(const AtsSimulationEnvironment& environment, IoArray& panel, IoArray& sound) {
    _whiteLamp.Write(panel, SLogic.OutWhiteLamp() ? 1 : 0);
    _redLamp.Write(panel, SLogic.OutRedLamp() ? 1 : 0);
    Bell.Enabled = SLogic.OutBell();
    Chime.Enabled = SLogic.OutChime();
    Bell.Update(sound);
    Chime.Update(sound, environment);
}

void SfAts::ReceiveBeacon(const BeaconTable& beaconTable, const AtsBeaconData& beaconData) {
    bool justInitialized = AtsSimulationEnvironment::Instance()->WasJustInitialized();
    bool signalZero = beaconData.Signal == 0;
    switch (beaconTable.BeaconTypeIndex) {
        case BeaconTypes::Long:
            if (!justInitialized && signalZero) SLogic.ReceiveS();
            break;
        case BeaconTypes::Short:
            if (!justInitialized && signalZero) SnLogic.ReceiveSn(SLogic);
            break;
        case BeaconTypes::SpeedLimitBySignal:
            if (!justInitialized && signalZero) StLogic.ReceiveScs(beaconData, SLogic);
            break;
        case BeaconTypes::SpeedLimitImmediately:
            if (!justInitialized) SnLogic.ReceiveSc(beaconData, SLogic);
            break;
        case BeaconTypes::SpeedLimitByPoint:
            if (!justInitialized) SLogic.ReceiveSForSpeedLimit(beaconData);
            break;
        case BeaconTypes::IllegalDeparturePreventionTimerStart:
            SnLogic.StartIllegalDeparturePrevention();
            break;
        case BeaconTypes::IllegalDeparturePrevention:
            if (!justInitialized && signalZero) SnLogic.ReceiveSnForIllegalDeparture(beaconData, SLogic);
            break;
        case BeaconTypes::InitializationMode:
            // Integer division truncates toward zero: Optional 200 to 299.
            if (beaconData.Optional / 100 == 2) SLogic.SkipInitialization();
            break;
        default:
            break;
    }
}
