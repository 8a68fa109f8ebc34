#pragma once
// The SN extension: a short-range beacon, an immediate speed check and the
// departure-prevention pair, each stopping the train at once through the S controller.
#include "protection/illegal_departure_prevent_system.hpp"
#include "protection/type_s_controller.hpp"
#include "runtime/ats_records.hpp"

class TypeSNController {
public:
    void Initialize() { IllegalDeparturePrevention.Initialize(); }

    void ReceiveSn(TypeSController& sLogic);
    // Optional is the limit in km/h.
    ProtectionComparison ReceiveSc(const AtsBeaconData& beaconData, TypeSController& sLogic);
    void StartIllegalDeparturePrevention() { IllegalDeparturePrevention.Start(); }
    // Optional is the time in ms the train may take since the timer-start beacon.
    // The comparison: the time gathered against the time allowed (ms).
    ProtectionComparison ReceiveSnForIllegalDeparture(const AtsBeaconData& beaconData, TypeSController& sLogic);

    void Update() { IllegalDeparturePrevention.Update(); }

    IllegalDeparturePreventSystem IllegalDeparturePrevention;
};
