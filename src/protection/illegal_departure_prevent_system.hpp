#pragma once
// The departure-prevention clock: started by a timer-start beacon, it gathers
// frame time until the next run start; a check beacon compares its limit with it.
#include "runtime/ats_records.hpp"

class IllegalDeparturePreventSystem {
public:
    void Initialize() {
        _isEnabled = false;
        _currentTime = 0.0;
    }
    void Start();
    // True when the beacon's Optional (ms) is strictly less than the time gathered.
    bool Evaluate(const AtsBeaconData& beaconData) const;
    void Update();

    bool IsEnabled() const { return _isEnabled; }
    double CurrentTime() const { return _currentTime; }

private:
    double _currentTime = 0.0;
    bool _isEnabled = false;
};
