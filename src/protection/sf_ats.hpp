#pragma once
// The protection behaviour: an S-type automatic train stop with its SN and ST
// extensions. Every frame it feeds the S controller from keys and panel lines,
// applies the emergency brake while the controller demands it, and writes its
// lamps and sounds; every beacon goes through the translator to ReceiveBeacon.
#include <functional>

#include "protection/beacon_translator.hpp"
#include "protection/continuous_warning_chime.hpp"
#include "protection/io_element.hpp"
#include "protection/protection_decision.hpp"
#include "protection/type_s_controller.hpp"
#include "protection/type_sn_controller.hpp"
#include "protection/type_st_controller.hpp"
#include "protection/warning_bell.hpp"
#include "runtime/ats_behaviour.hpp"

class SfAts final : public IAtsBehaviour {
public:
    // Needs the current environment: the ST controller reads its parameter and table here.
    SfAts() = default;

    void Awake(AtsSimulationEnvironment& environment) override;
    void OnDestroy() override {}
    void OnActivate() override {}
    void OnStart(AtsInitialHandlePosition initialHandlePosition) override;
    void OnDoorStateChanged(DoorStateType) override {}
    void OnHornBlew(AtsHornType) override {}
    void OnControlHandleMoved(int32_t, ControlHandleType) override {}
    void OnSignalChanged(int32_t) override {}
    void OnBeaconDataReceived(AtsBeaconData beaconData) override;
    void Update() override;

    // The handler of every row of the beacon map.
    void ReceiveBeacon(const BeaconTable& beaconTable, const AtsBeaconData& beaconData);

    // Takes every decision as it is made (ProtectionDecision), when set; the
    // log names those that brake or refuse either way, after the observer. When
    // the program running the module asks for trace lines (AtsLogFile), Awake
    // sets it to log each decision's TraceText at Information.
    std::function<void(const ProtectionDecision&)> DecisionObserver;

    // An initialisation-mode beacon skips the start-up when its Optional lies in this range.
    static constexpr int32_t StartUpSkipFrom = 200;
    static constexpr int32_t StartUpSkipTo = 299;

    TypeSController SLogic;
    TypeSNController SnLogic;
    TypeSTController StLogic;
    BeaconTranslator BeaconTranslation;
    WarningBell Bell;
    ContinuousWarningChime Chime;

private:
    // Acts on the controllers for one beacon row, after its guards, and returns what was decided.
    ProtectionDecision Decide(const BeaconTable& beaconTable, const AtsBeaconData& beaconData);
    // Logs a decision that brakes or refuses, and hands every one to the observer.
    void Tell(const ProtectionDecision& decision);
    // The frame's rare events, out of its way.
    [[gnu::cold, gnu::noinline]] void TellUnacknowledged();
    [[gnu::cold, gnu::noinline]] void TellResetRefused(const AtsSimulationEnvironment& environment);

    // A frame's keys and panel lines into the S controller, and its lamps and
    // sounds out of it: on AtsIoArray (each element checked where it is used)
    // or on UncheckedIoArray.
    template <class IoArray>
    void Update(AtsSimulationEnvironment& environment, IoArray& panel, IoArray& sound);
    // The frame on AtsIoArray, out of the way of the usual frame on UncheckedIoArray.
    [[gnu::cold, gnu::noinline]] void UpdateChecked(AtsSimulationEnvironment& environment);
    template <class IoArray>
    void ReadInputs(const AtsSimulationEnvironment& environment, const IoArray& panel);
    template <class IoArray>
    void WriteOutputs(const AtsSimulationEnvironment& environment, IoArray& panel, IoArray& sound);

    // The panel elements, where Awake found their names registered.
    IoElement _whiteLamp{PanelTypes::WhiteLamp};
    IoElement _redLamp{PanelTypes::RedLamp};
    IoElement _lineE4{PanelTypes::LineE4};
    IoElement _lineA4{PanelTypes::LineA4};
    // IoElement::LastIndex of the panel and sound elements together, set in
    // Awake: a frame whose two arrays hold it needs no check at each element.
    int32_t _lastIndex = -1;
    // The decision that started the current warning: which beacon, where.
    ProtectionDecision _warning;
};
