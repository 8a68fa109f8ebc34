// The timeline's lines for the protection's decisions at beacons: the words
// scenario expectations match, and the checks the picture draws.
#include <gtest/gtest.h>

#include "protection/beacon_translator.hpp"
#include "tools/simulator/decision_explanation.hpp"

using namespace simulator;
using Kind = ProtectionDecision::Kind;

// Feeds hand-built protection decisions through ExplainDecision and compares what comes back with
// a table of expected results. Each row supplies the decision's kind, beacon and numbers, and the
// loop adds the same two positions and a default configuration to all of them. The text line is
// compared first, then the presence of a drawable check, and the check's fields only where one is
// expected. Rows share no state, so their order does not matter.
TEST(DecisionExplanation, EachDecisionIsToldWithTheNumbersItCompared) {
    struct Case {
        const char* Name;
        Kind What;
        // Chosen separately from the beacon's own data; the row for a beacon no kind takes sets it
        // to -1.
        int32_t BeaconKind;
        AtsBeaconData Beacon;
        // The unit follows the decision: km/h for speed checks and the stop pattern, milliseconds
        // for the departure timer, as in 3050 against 3000.
        double Value, Limit;
        // Matters in the departure rows: false with a Value of 0 expects "(never started)" after
        // the time.
        bool TimerRunning;
        const char* Line;  // nullptr: none
        // True only for speed checks and the stop pattern. Departure checks compare numbers too
        // but expect a text line alone, as does a speed beacon that was ignored.
        bool Check;
    };
    // Rows are filled by position, so reordering the fields of Case would shift their meaning.
    // Speeds are printed to one decimal: 39.96 reads as 40.0 beside a limit of 40, yet the row
    // still expects "below the limit", so the verdict must not be taken from the rounded figure.
    const Case cases[] = {
        {"Long warns",
         Kind::Warning,
         BeaconTypes::Long,
         {0, 0, 0, 0},
         0,
         0,
         false,
         "  Long: warning; hold S while line A4 is live within 5 s to acknowledge",
         false},
        {"Short ignored for its signal",
         Kind::IgnoredSignal,
         BeaconTypes::Short,
         {1, 2, 0, 0},
         0,
         0,
         false,
         "  Short: ignored (its signal field is not 0)",
         false},
        {"before the first frame",
         Kind::IgnoredJustInitialized,
         BeaconTypes::SpeedLimitByPoint,
         {56, 0, 0, 40},
         0,
         0,
         false,
         "  SpeedLimitByPoint: ignored (the run is just initialised)",
         false},
        {"point check reached",
         Kind::Warning,
         BeaconTypes::SpeedLimitByPoint,
         {56, 0, 0, 40},
         40,
         40,
         false,
         "  speed check: limit 40 km/h, speed 40.0 km/h: reached, warning",
         true},
        {"immediate check reached",
         Kind::Stop,
         BeaconTypes::SpeedLimitImmediately,
         {55, 0, 0, 40},
         52.34,
         40,
         false,
         "  speed check: limit 40 km/h, speed 52.3 km/h: reached, the train is stopped at once",
         true},
        {"immediate check below",
         Kind::NotReached,
         BeaconTypes::SpeedLimitImmediately,
         {55, 0, 0, 40},
         39.96,
         40,
         false,
         "  speed check: limit 40 km/h, speed 40.0 km/h: below the limit",
         true},
        {"stop pattern below",
         Kind::NotReached,
         BeaconTypes::SpeedLimitBySignal,
         {50, 0, 120.0f, 0},
         30,
         45,
         false,
         "  stop pattern: allowed 45.0 km/h at 120.0 m before the stop point (620.0 m), speed 30.0 km/h: below the "
         "pattern",
         true},
        {"departure check, timer never started",
         Kind::WithinTime,
         BeaconTypes::IllegalDeparturePrevention,
         {61, 0, 0, 3000},
         0,
         3000,
         false,
         "  departure check: allowed 3000 ms, timer 0 ms (never started): within the time",
         false},
        {"departure check exceeded",
         Kind::Stop,
         BeaconTypes::IllegalDeparturePrevention,
         {61, 0, 0, 3000},
         3050,
         3000,
         true,
         "  departure check: allowed 3000 ms, timer 3050 ms: exceeded, the train is stopped at once",
         false},
        {"timer start",
         Kind::TimerStarted,
         BeaconTypes::IllegalDeparturePreventionTimerStart,
         {60, 0, 0, 0},
         0,
         0,
         false,
         "  IllegalDeparturePreventionTimerStart: the departure-prevention timer starts",
         false},
        {"start-up skipped",
         Kind::StartUpSkipped,
         BeaconTypes::InitializationMode,
         {25, 0, 0, 250},
         0,
         0,
         false,
         "  InitializationMode: the start-up sequence is skipped",
         false},
        {"initialisation mode without effect",
         Kind::NoEffect,
         BeaconTypes::InitializationMode,
         {25, 0, 0, 150},
         0,
         0,
         false,
         "  InitializationMode: no effect (optional is not from 200 to 299)",
         false},
        {"the module's log line tells a brake left unacknowledged",
         Kind::Unacknowledged,
         BeaconTypes::Long,
         {0, 0, 0, 0},
         5000,
         5000,
         false,
         nullptr,
         false},
        {"and a beacon no kind takes", Kind::NoBeaconKind, -1, {7, 0, 0, 0}, 0, 0, false, nullptr, false},
    };
    for (const Case& c : cases) {
        // Adds the row's name to any failure in this pass of the loop.
        SCOPED_TRACE(c.Name);
        ProtectionDecision decision;
        decision.What = c.What;
        decision.BeaconKind = c.BeaconKind;
        decision.Beacon = c.Beacon;
        // The stop point is counted from here: 500.0 plus the beacon's 120.0 gives the 620.0 m
        // expected in the stop pattern row.
        decision.Location = 500.0;
        decision.Value = c.Value;
        decision.Limit = c.Limit;
        decision.TimerRunning = c.TimerRunning;
        // The beacon's position is passed 0.4 m away from the decision's, so mixing up the two
        // shows in the checks below.
        DecisionExplanation explanation = ExplainDecision(decision, 500.4, ModuleConfiguration{});
        // A null expectation becomes "(none)", so a missing line and an unexpected one both fail
        // with readable text.
        EXPECT_EQ(explanation.Line.value_or("(none)"), c.Line ? c.Line : "(none)");
        // Must be an ASSERT: the lines below dereference Check, which may be empty. A mismatch
        // ends the whole test, leaving later rows unrun.
        ASSERT_EQ(explanation.Check.has_value(), c.Check);
        if (!c.Check) continue;
        EXPECT_EQ(explanation.Check->Limit, c.Limit);
        // The speed comes back unrounded: 52.34 here, although the text says 52.3.
        EXPECT_EQ(explanation.Check->Speed, c.Value);
        // Both a warning and a stop count as reached, including a speed exactly equal to the
        // limit.
        EXPECT_EQ(explanation.Check->Reached, c.What != Kind::NotReached);
        EXPECT_EQ(explanation.Check->BeaconLocation, 500.4);
        EXPECT_EQ(explanation.Check->Location, 500.0);
    }
}
