/*
 * Drives one TypeSController through start-up, warning, acknowledgement, emergency brake and
 * reset, and compares its outputs after each frame. Scripts are tables of frames: RunScript fires
 * a row's events, then for each frame advances the driver, sets the inputs and calls Update, in
 * that order, so the controller sees the new time with the inputs of the same frame. The
 * controller keeps its state from row to row, so a row's expected outputs depend on the rows
 * before it. A second test checks at which speed a speed-check beacon becomes a warning.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "frame_driver.hpp"
#include "protection/type_s_controller.hpp"
#include "support/test_support.hpp"

using protection_test::Beacon;
using protection_test::FrameDriver;

namespace {
// The outputs as letters: E brake, B bell, C chime, W white lamp, R red lamp.
std::string Outputs(const TypeSController& s) {
    // The letters are always added in the order E, B, C, W, R, and expected texts must be written
    // in that order. Empty text means all outputs are off.
    std::string text;
    if (s.OutApplyBrake()) text += 'E';
    if (s.OutBell()) text += 'B';
    if (s.OutChime()) text += 'C';
    if (s.OutWhiteLamp()) text += 'W';
    if (s.OutRedLamp()) text += 'R';
    return text;
}

// Count frames of Dt ms. Before the first of them Event happens: S ReceiveS,
// I RunImmediately, K SkipInitialization, N Initialize. Inputs held in those
// frames: P acknowledgement, A line A4, W chime stop, R reset.
struct Frame {
    int Count;
    int32_t Dt;
    // Several letters run from left to right, once per row and not once per frame: "KI" skips the
    // start-up and then stops.
    std::string_view Event;
    // The order of these letters does not matter, as each is searched for on its own.
    std::string_view Inputs;
    std::string_view Expected;
};

struct Script {
    const char* Name;
    std::vector<Frame> Frames;
    // The complete log of the script, so an unexpected line fails it as well.
    std::vector<std::string> Log;
};

void RunScript(const Script& script) {
    SCOPED_TRACE(script.Name);
    FrameDriver driver;
    // This frame belongs to the driver alone. The controller is built after it, so its own first
    // update is the script's first frame.
    driver.Repeat();
    test_support::LogCapture log;
    TypeSController s;
    // Counts frames across all rows from 1, so that a failure names the frame within the whole
    // script.
    int number = 0;
    for (const Frame& frame : script.Frames) {
        for (char event : frame.Event) {
            if (event == 'S') s.ReceiveS();
            if (event == 'I') s.RunImmediately();
            if (event == 'K') s.SkipInitialization();
            if (event == 'N') s.Initialize();
        }
        for (int i = 0; i < frame.Count; ++i) {
            ++number;
            driver.Step(frame.Dt);
            // All four inputs are assigned in each frame, so one that a row does not name is
            // released again.
            s.InAtsCPb = frame.Inputs.find('P') != std::string_view::npos;
            s.InA4 = frame.Inputs.find('A') != std::string_view::npos;
            s.InAtsWrPb = frame.Inputs.find('W') != std::string_view::npos;
            s.InAtsReSw = frame.Inputs.find('R') != std::string_view::npos;
            s.Update();
            EXPECT_EQ(Outputs(s), frame.Expected) << "frame " << number;
        }
    }
    EXPECT_EQ(log.Texts(), script.Log);
}
}  // namespace

TEST(TypeSController, ScriptedFrames) {
    const std::string receiveLong = "TypeSController: Called: ReceiveLong()";
    const std::string runImmediately = "TypeSController: Called: RunImmediately()";
    // In the first script frame 1 is all off, and frame 21 comes 2000 ms later and ends the
    // window. The warning timer is tested before the frame's time is added: five frames of 1000 ms
    // bring it to 5000, and the sixth sees that and brakes. With 4 x 1000 + 999 the next frame
    // still sees 4999, adds 1000, and only the 1 ms frame after it sees 5999. A stop requested
    // before the first frame is not lost; it shows one frame later.
    const std::vector<Script> scripts = {
        {"start-up: all-off first frame, 2000 ms window, chime latched until stopped",
         {{1, 100, "", "", ""},
          {19, 100, "", "", "BCR"},
          {1, 100, "", "", "CW"},
          {1, 100, "", "W", "W"},
          {1, 100, "", "", "W"}},
         {}},
        {"chime stop inside the start-up window lasts one frame",
         {{1, 100, "", "", ""}, {4, 100, "", "", "BCR"}, {1, 100, "", "W", "BR"}, {1, 100, "", "", "BCR"}},
         {}},
        {"chime stopped in the window's last frame stays off: no latch at exactly 2000 ms",
         {{1, 100, "", "", ""}, {18, 100, "", "", "BCR"}, {1, 100, "", "W", "BR"}, {1, 100, "", "", "W"}},
         {}},
        {"first frame after a run start ignores relays and inputs",
         {{1, 100, "I", "PAWR", ""}, {1, 100, "", "", "EBCR"}},
         {runImmediately}},
        {"skip before the first frame: no all-off frame, no start-up",
         {{1, 100, "K", "", "W"}, {1, 100, "", "", "W"}},
         {}},
        {"skip after the first frame ends the start-up window", {{1, 100, "", "", ""}, {1, 100, "K", "", "W"}}, {}},
        {"acknowledged warning, then chime stop",
         {{1, 100, "K", "", "W"},
          {1, 100, "S", "", "BCR"},
          {1, 100, "", "P", "BCR"},  // without line A4 only the white lamp reacts
          {1, 100, "", "W", "BCR"},  // chime stop while UR is on does nothing
          {1, 100, "", "PA", "C"},
          {1, 100, "", "", "CW"},
          {1, 100, "", "W", "W"}},
         {receiveLong}},
        {"unacknowledged warning: emergency brake at 5000 ms, only the reset releases it",
         {{1, 1000, "K", "", "W"},
          {5, 1000, "S", "", "BCR"},
          {1, 1000, "", "", "EBCR"},
          {1, 1000, "", "PA", "EBCR"},
          {1, 1000, "", "W", "EBCR"},
          {1, 1000, "", "R", "CW"},
          {1, 1000, "", "W", "W"}},
         {receiveLong, "TypeSController: URTimer: 5000, EmR=true"}},
        {"the timer test sees the time before the frame's addition",
         {{1, 1000, "K", "", "W"},
          {4, 1000, "S", "", "BCR"},
          {1, 999, "", "", "BCR"},
          {1, 1000, "", "", "BCR"},
          {1, 1, "", "", "EBCR"}},
         {receiveLong, "TypeSController: URTimer: 5999, EmR=true"}},
        {"immediate stop keeps the timer; a warning while braking restarts it and keeps the brake",
         {{1, 1000, "K", "", "W"},
          {2, 1000, "S", "", "BCR"},
          {4, 1000, "I", "", "EBCR"},
          {1, 1000, "S", "", "EBCR"},
          {1, 1000, "", "PA", "EBCR"},
          {1, 1000, "", "R", "CW"}},
         {receiveLong, runImmediately, receiveLong}},
        {"run start in the middle of a stop clears the relays",
         {{1, 100, "KI", "", "EBCR"}, {1, 100, "N", "", ""}, {1, 100, "", "", "BCR"}},
         {runImmediately}},
    };
    for (const Script& script : scripts) RunScript(script);
}

TEST(TypeSController, SpeedCheckWarnsFromTheLimitOn) {
    struct Case {
        const char* Name;
        double Dx;  // metres per 100 ms: 1 m is 36 km/h
        int32_t Limit;
        bool Warns;
        std::string Line;
    };
    // 1 m in 100 ms is 36 km/h. A limit of 36 warns and 37 does not, so reaching the limit is
    // enough. Running backwards gives the same results because the speed is compared without its
    // sign.
    const Case cases[] = {
        {"at the limit", 1.0, 36, true, "TypeSController: ReceiveSForSpeedLimit: Limit: 36km/h, Actual: 36km/h"},
        {"above", 1.0, 35, true, "TypeSController: ReceiveSForSpeedLimit: Limit: 35km/h, Actual: 36km/h"},
        {"below", 1.0, 37, false, "TypeSController: ReceiveSForSpeedLimit: Limit: 37km/h, Actual: 36km/h"},
        {"backwards at the limit", -1.0, 36, true,
         "TypeSController: ReceiveSForSpeedLimit: Limit: 36km/h, Actual: 36km/h"},
        {"backwards below", -1.0, 37, false, "TypeSController: ReceiveSForSpeedLimit: Limit: 37km/h, Actual: 36km/h"},
        {"standing, limit 0", 0.0, 0, true, "TypeSController: ReceiveSForSpeedLimit: Limit: 0km/h, Actual: 0km/h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FrameDriver driver;
        driver.Repeat();
        driver.Step(100, c.Dx);
        TypeSController s;
        // Start-up would light the same outputs as a warning, so it is skipped to leave the white
        // lamp as the resting state.
        s.SkipInitialization();
        test_support::LogCapture log;
        s.ReceiveSForSpeedLimit(Beacon(56, 0, 0.0f, c.Limit));
        s.Update();
        // A speed above the limit gives the bell, chime and red lamp but no brake in this frame;
        // the brake needs the warning to go unacknowledged.
        EXPECT_EQ(Outputs(s), c.Warns ? "BCR" : "W");
        std::vector<std::string> expected{c.Line};
        // The warning is raised through ReceiveLong, logged after the comparison, so it follows
        // the same course as one from a beacon of that kind.
        if (c.Warns) expected.push_back("TypeSController: Called: ReceiveLong()");
        EXPECT_EQ(log.Texts(), expected);
    }
}
