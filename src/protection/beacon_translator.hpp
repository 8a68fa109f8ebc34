#pragma once
// Translates the host's beacon type numbers into the protection's beacon kinds.
// Every kind has a built-in host number that the parameter file may move; rows
// that share a host number are all handled, in declaration order of their kinds.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "runtime/ats_constants_table.hpp"
#include "runtime/ats_records.hpp"

// The beacon kinds. Each value is the kind's built-in host number and its identity.
struct BeaconTypes {
    static constexpr int32_t Long = 0;
    static constexpr int32_t Short = 1;
    static constexpr int32_t SpeedLimitBySignal = 50;
    static constexpr int32_t SpeedLimitImmediately = 55;
    static constexpr int32_t SpeedLimitByPoint = 56;
    static constexpr int32_t IllegalDeparturePreventionTimerStart = 60;
    static constexpr int32_t IllegalDeparturePrevention = 61;
    static constexpr int32_t InitializationMode = 25;

    static constexpr AtsConstant Constants[] = {
        {"Long", Long},
        {"Short", Short},
        {"SpeedLimitBySignal", SpeedLimitBySignal},
        {"SpeedLimitImmediately", SpeedLimitImmediately},
        {"SpeedLimitByPoint", SpeedLimitByPoint},
        {"IllegalDeparturePreventionTimerStart", IllegalDeparturePreventionTimerStart},
        {"IllegalDeparturePrevention", IllegalDeparturePrevention},
        {"InitializationMode", InitializationMode},
    };
    static constexpr AtsConstantsTable Table{"BeaconTypes", Constants};
};

struct BeaconTable;
using BeaconReceivedAction = std::function<void(const BeaconTable& beaconTable, const AtsBeaconData& beaconData)>;

// One row of the translation map.
struct BeaconTable {
    int32_t BeaconTypeIndex;  // the kind, one of the BeaconTypes values
    int32_t BeaconIndex;      // the host beacon type number that selects the row
    BeaconReceivedAction ReceivedAction;
};

class BeaconTranslator {
public:
    // Appends one row per kind, all with the same handler.
    void SetupBeaconTranslationMap(const BeaconReceivedAction& receivedBeaconAction);
    // Appends the row of one kind, at the host number the parameter keyName gives:
    // the default when the parameter is missing (with an Information line) or empty.
    static void AddBeaconTypeIndex(std::vector<BeaconTable>& beaconMap, int32_t beaconTypeIndex,
                                   std::string_view keyName, const BeaconReceivedAction& receivedAction);
    // Calls the handler of every row whose host number is the beacon's type, in
    // map order; false when no row has it.
    bool Dispatch(const AtsBeaconData& beaconData) const;

    const std::vector<BeaconTable>& BeaconMap() const { return _beaconMap; }

private:
    std::vector<BeaconTable> _beaconMap;
};
