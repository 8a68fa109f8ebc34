/*
 * Drives TypeSNController frame by frame and checks when a received beacon makes the S controller
 * brake. FrameDriver sets the time and movement of a frame, a Receive call passes the order to a
 * TypeSController, and that controller's next Update shows the result in its brake output. The
 * captured log must match exactly, so an extra or missing line fails too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame_driver.hpp"
#include "protection/type_sn_controller.hpp"
#include "support/test_support.hpp"

using protection_test::Beacon;
using protection_test::FrameDriver;

namespace {
const std::string RunImmediatelyLine = "TypeSController: Called: RunImmediately()";

// True when the S controller brakes in its next frame.
bool Brakes(TypeSController& s) {
    s.Update();
    return s.OutApplyBrake();
}

TypeSController RunningS() {
    TypeSController s;
    s.SkipInitialization();
    return s;
}
}  // namespace

TEST(TypeSNController, ShortRangeBeaconStopsWhateverTheSpeed) {
    FrameDriver driver;
    driver.Repeat();
    // Zero metres in 100 ms is a standstill, so speed cannot be what causes the stop.
    driver.Step(100, 0.0);
    TypeSController s = RunningS();
    TypeSNController sn;
    test_support::LogCapture log;
    sn.ReceiveSn(s);
    EXPECT_TRUE(Brakes(s));
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{"TypeSNController: Called: ReceiveSn()", RunImmediatelyLine}));
}

TEST(TypeSNController, ImmediateSpeedCheckStopsFromTheLimitOn) {
    struct Case {
        const char* Name;
        double Dx;  // metres per 100 ms: 1 m is 36 km/h
        int32_t Limit;
        bool Stops;
        std::string Line;
    };
    // 1.5 m in 100 ms is 15 m/s, or 54 km/h. Equality stops, as 36 against 36 shows, while 36
    // against a limit of 37 does not. Reverse movement counts by its size: -1.0 m also reads 36
    // km/h.
    const Case cases[] = {
        {"at the limit", 1.0, 36, true, "TypeSNController: ReceiveSc: Limit: 36km/h, Actual: 36km/h"},
        {"above", 1.5, 36, true, "TypeSNController: ReceiveSc: Limit: 36km/h, Actual: 54km/h"},
        {"below", 1.0, 37, false, "TypeSNController: ReceiveSc: Limit: 37km/h, Actual: 36km/h"},
        {"backwards at the limit", -1.0, 36, true, "TypeSNController: ReceiveSc: Limit: 36km/h, Actual: 36km/h"},
        {"backwards below", -0.5, 36, false, "TypeSNController: ReceiveSc: Limit: 36km/h, Actual: 18km/h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FrameDriver driver;
        driver.Repeat();
        driver.Step(100, c.Dx);
        TypeSController s = RunningS();
        TypeSNController sn;
        test_support::LogCapture log;
        sn.ReceiveSc(Beacon(55, 3, 0.0f, c.Limit), s);
        EXPECT_EQ(Brakes(s), c.Stops);
        std::vector<std::string> expected{c.Line};
        // The speed line is logged whether or not the train stops; this second line belongs to a
        // stop.
        if (c.Stops) expected.push_back(RunImmediatelyLine);
        EXPECT_EQ(log.Texts(), expected);
    }
}

TEST(TypeSNController, DepartureClockGathersFrameTimeAndStopsOnceExceeded) {
    FrameDriver driver;
    driver.Repeat();
    TypeSNController sn;
    const auto& clock = sn.IllegalDeparturePrevention;

    // Stopped clock: compares with 0 and does not run.
    driver.Step(100);
    sn.Update();
    EXPECT_FALSE(clock.IsEnabled());
    EXPECT_EQ(clock.CurrentTime(), 0.0);

    test_support::LogCapture log;
    sn.StartIllegalDeparturePrevention();
    // Unequal steps show that milliseconds are summed, not frames: 100 + 250 + 150 = 500.
    for (int32_t dt : {100, 250, 150}) {
        driver.Step(dt);
        sn.Update();
    }
    EXPECT_TRUE(clock.IsEnabled());
    EXPECT_EQ(clock.CurrentTime(), 500.0);

    struct Case {
        int32_t Optional;
        bool Stops;
    };
    // The time must exceed the limit: 500 > 499 stops, 500 > 500 does not.
    for (const Case& c : {Case{501, false}, Case{500, false}, Case{499, true}}) {
        SCOPED_TRACE(c.Optional);
        // A new S controller for each limit keeps an earlier brake out of the result, while sn is
        // shared, so the three checks read the same 500 ms.
        TypeSController fresh = RunningS();
        sn.ReceiveSnForIllegalDeparture(Beacon(61, 0, 0.0f, c.Optional), fresh);
        EXPECT_EQ(Brakes(fresh), c.Stops);
    }
    EXPECT_EQ(log.Texts(), (std::vector<std::string>{
                               "IllegalDeparturePreventSystem: Called: Start()",
                               "IllegalDeparturePreventSystem: Evaluate: Timer: 501, CurrentTime: 500",
                               "IllegalDeparturePreventSystem: Evaluate: Timer: 500, CurrentTime: 500",
                               "IllegalDeparturePreventSystem: Evaluate: Timer: 499, CurrentTime: 500",
                               RunImmediatelyLine,
                           }));

    // The clock keeps running after a check; a second start restarts it at 0.
    driver.Step(100);
    sn.Update();
    EXPECT_EQ(clock.CurrentTime(), 600.0);
    sn.StartIllegalDeparturePrevention();
    // Zero straight after the start, before an Update; the 40 below then shows that nothing of the
    // 600 is carried over.
    EXPECT_EQ(clock.CurrentTime(), 0.0);
    driver.Step(40);
    sn.Update();
    EXPECT_EQ(clock.CurrentTime(), 40.0);

    // A run start stops it: only a negative time limit then stops the train.
    sn.Initialize();
    driver.Step(100);
    sn.Update();
    EXPECT_FALSE(clock.IsEnabled());
    EXPECT_EQ(clock.CurrentTime(), 0.0);
    // Evaluate compares even while the clock is stopped at 0: 0 > 0 is false, 0 > -1 is true.
    EXPECT_FALSE(clock.Evaluate(Beacon(61, 0, 0.0f, 0)));
    EXPECT_TRUE(clock.Evaluate(Beacon(61, 0, 0.0f, -1)));
}
