#pragma once
// The ST extension: at a stop-pattern beacon, the train is stopped at once when
// its speed has reached what the stop pattern allows at the beacon's distance.
#include <string_view>

#include "protection/pattern.hpp"
#include "protection/type_s_controller.hpp"
#include "runtime/ats_records.hpp"

class TypeSTController {
public:
    static constexpr std::string_view StopPatternTablePathKey = "StStopPatternTablePath";

    // Reads the table named by the required parameter "StStopPatternTablePath".
    TypeSTController();
    explicit TypeSTController(Pattern stopPattern) : StopPattern(std::move(stopPattern)) {}

    void Initialize() { StopPattern.Reset(); }
    // Distance is the distance to the stop point in m.
    ProtectionComparison ReceiveScs(const AtsBeaconData& beaconData, TypeSController& sLogic);

    Pattern StopPattern;
};
