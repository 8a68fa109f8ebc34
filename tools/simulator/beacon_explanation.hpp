#pragma once
// What the protection makes of a beacon, as far as a tool can tell from
// outside the module: the checks with their numbers, told in the timeline of
// a scenario run and of a replay alike. Follows the frames the module sees to
// know its speed (from the change of location), its departure timer and
// whether the run is just initialised.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/ats_records.hpp"
#include "tools/simulator/module_configuration.hpp"
#include "tools/simulator/run_record.hpp"

namespace simulator {
class BeaconExplanation {
public:
    // Initialize: the next frame is the run's first.
    void Initialized() { _justInitialized = true; }
    bool JustInitialized() const { return _justInitialized; }
    // Before each Elapse, with the time and location the module gets.
    void BeforeFrame(int32_t timeMs, double location);
    // After each Elapse.
    void AfterFrame() { _justInitialized = false; }

    // The lines telling what a beacon of one of its kinds does; a speed check
    // it makes goes into checks.
    std::vector<std::string> Explain(const std::string& kind, const AtsBeaconData& data, double beaconLocation,
                                     const ModuleConfiguration& configuration, std::vector<SpeedCheck>& checks);

private:
    int32_t _lastFrameMs = 0;
    double _frameLocation = 0;
    float _derivedSpeed = 0;
    bool _justInitialized = false;
    std::optional<double> _departureTimer;
};
}  // namespace simulator
