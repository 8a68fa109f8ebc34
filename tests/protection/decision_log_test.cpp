// The log lines that say why the train brakes or a reset is refused: one line
// when it happens, after the controllers' own lines, never one per frame.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frame_driver.hpp"
#include "module_fixture.hpp"
#include "protection/sf_ats.hpp"
#include "platform/environment.hpp"
#include "runtime/ats_core.hpp"
#include "runtime/ats_log_file.hpp"
#include "base/ats_module.hpp"
#include "support/test_support.hpp"

using protection_test::Beacon;
using protection_test::FrameDriver;
using protection_test::ModuleDirectory;
using protection_test::ParameterFile;

namespace {
constexpr AtsBehaviourClass Registry[] = {AtsBehaviourClass::Of<SfAts>("SfAts")};
// The panel elements the module reads for lines E4 and A4 unless the parameter file moves them, as
// LineA4 = 100 does in one case below.
constexpr int32_t LineE4 = 241, LineA4 = 242;

// Holds the parameter file and the stop pattern table in a directory and points the module path
// there while it lives. The tests declare it before the FrameDriver, so the files are there when
// the driver is made and go only after it is destroyed.
class ModuleFiles {
public:
    explicit ModuleFiles(const std::string& parameters)
        : _directory(parameters, protection_test::StopPatternTable, ModuleDirectory::Contents::FilesOnly) {
        AtsModule::SetModulePath(_directory.ModulePath().string());
    }
    // The destructor's body runs before _directory is destroyed, so the module path is cleared
    // while that member still exists.
    ~ModuleFiles() { AtsModule::SetModulePath(std::nullopt); }

private:
    ModuleDirectory _directory;
};

void Press(AtsKey key) { AtsCore::KeyDown(static_cast<int32_t>(key)); }
void Release(AtsKey key) { AtsCore::KeyUp(static_cast<int32_t>(key)); }

// Past the start-up: 2.5 s of standing frames.
void StartUp(FrameDriver& driver) {
    driver.Repeat();
    for (int i = 0; i < 50; ++i) driver.Step(50);
}

// Sets an environment variable while alive.
class EnvironmentValueScope {
public:
    EnvironmentValueScope(std::string_view name, const std::string& value) : _name(name) {
        platform::SetEnvironmentValue(_name, value);
    }
    ~EnvironmentValueScope() { platform::SetEnvironmentValue(_name, std::nullopt); }

private:
    std::string_view _name;
};

// Keeps the lines that begin with the behaviour's prefix, in log order. rfind from position 0
// matches at the start only, so a line that merely mentions SfAts is left out.
std::vector<std::string> SfAtsLines(const test_support::LogCapture& log) {
    std::vector<std::string> lines;
    for (const auto& line : log.Texts())
        if (line.rfind("SfAts: ", 0) == 0) lines.push_back(line);
    return lines;
}
}  // namespace

// Each case starts its own driver, acts on it and compares the complete list of SfAts lines, so a
// missing, repeated or reordered line fails as surely as a wrong word. The expected places follow
// from the start-up, which leaves the train at 137.4219 m: a step of 0.5 m moves it to 137.9219 m.
TEST(DecisionLog, EachBrakeAndRefusalLeavesOneLineThatSaysWhy) {
    struct Case {
        const char* Name;
        std::string Parameters;
        // Beacons and keys go straight to AtsCore, while time, movement and panel values go
        // through the driver. Step takes milliseconds and metres: 50 and 1.0 mean 1 m in 0.05 s,
        // which is 20 m/s or 72 km/h.
        std::function<void(FrameDriver&)> Drive;
        std::vector<std::string> Lines;  // the SfAts lines, in order
    };
    const Case cases[] = {
        {"a warning left alone with line A4 dead",
         "",
         [](FrameDriver& d) {
             AtsCore::SetBeaconData(Beacon(0));
             for (int i = 0; i < 200; ++i) d.Step(50);  // 10 s: one line, not one per braking frame
         },
         {"SfAts: EmergencyBrake: the warning of the Long beacon (type 0) at 137.4219 m was not acknowledged within "
          "5000 ms; line A4 (panel element 242) was never live during the warning: it may be dead, and then the S "
          "key acknowledges nothing; the reset is B1 while line E4 is live"}},
        {"S held while line A4 is dead; the line on its moved number",
         "LineA4 = 100\n",
         [](FrameDriver& d) {
             d.Panel[LineA4] = 1;  // the old number: the module reads element 100
             AtsCore::SetBeaconData(Beacon(0));
             Press(AtsKey::S);
             // 120 frames of 50 ms make 6 s, enough to pass the 5000 ms limit. S is down all the
             // time, yet the brake comes, because the key counts only while line A4 is live.
             for (int i = 0; i < 120; ++i) d.Step(50);
         },
         {"SfAts: EmergencyBrake: the warning of the Long beacon (type 0) at 137.4219 m was not acknowledged within "
          "5000 ms; line A4 (panel element 100) was never live during the warning, so holding S acknowledged "
          "nothing: it may be dead, and then the S key acknowledges nothing; the reset is B1 while line E4 is live"}},
        {"line A4 live, S never held",
         "",
         [](FrameDriver& d) {
             d.Panel[LineA4] = 1;
             AtsCore::SetBeaconData(Beacon(0));
             for (int i = 0; i < 120; ++i) d.Step(50);
         },
         {"SfAts: EmergencyBrake: the warning of the Long beacon (type 0) at 137.4219 m was not acknowledged within "
          "5000 ms; S was not held; the reset is B1 while line E4 is live"}},
        {"S held only while line A4 was dead",
         "",
         [](FrameDriver& d) {
             // S is held for 20 frames, 1 s, and released before line A4 comes live; 100 more
             // frames carry the warning past 5000 ms. Key and line were each on during the warning
             // but never together, which has a wording of its own.
             AtsCore::SetBeaconData(Beacon(0));
             Press(AtsKey::S);
             for (int i = 0; i < 20; ++i) d.Step(50);
             Release(AtsKey::S);
             d.Panel[LineA4] = 1;
             for (int i = 0; i < 100; ++i) d.Step(50);
         },
         {"SfAts: EmergencyBrake: the warning of the Long beacon (type 0) at 137.4219 m was not acknowledged within "
          "5000 ms; S was held, but never while line A4 was live; the reset is B1 while line E4 is live"}},
        {"acknowledged in time: no line",
         "",
         [](FrameDriver& d) {
             // The line is live first and S goes down 1 s into the warning. The 6 s that follow
             // run past the 5000 ms limit, so the empty list shows that the warning was
             // acknowledged and not that the case ended too early.
             d.Panel[LineA4] = 1;
             AtsCore::SetBeaconData(Beacon(0));
             for (int i = 0; i < 20; ++i) d.Step(50);
             Press(AtsKey::S);
             for (int i = 0; i < 120; ++i) d.Step(50);
         },
         {}},
        {"the warning of a point speed check, reached while moving",
         "",
         [](FrameDriver& d) {
             d.Step(50, 1.0);  // 72 km/h
             // The last argument is the speed limit: 72 km/h against 60 starts a warning, not an
             // immediate brake. The line names the place where the beacon was met, 137.4219 m plus
             // the 1 m of the step before.
             AtsCore::SetBeaconData(Beacon(56, 0, 0.0f, 60));
             for (int i = 0; i < 120; ++i) d.Step(50);
         },
         {"SfAts: EmergencyBrake: the warning of the SpeedLimitByPoint beacon (type 56) at 138.4219 m was not "
          "acknowledged within 5000 ms; line A4 (panel element 242) was never live during the warning: it may be "
          "dead, and then the S key acknowledges nothing; the reset is B1 while line E4 is live"}},
        {"the stop pattern reached",
         "",
         [](FrameDriver& d) {
             d.Step(50, 0.5);  // 36 km/h
             // No frame follows, so the beacon is judged inside SetBeaconData. At 100 m before the
             // stop point the pattern allows 35 km/h and the train runs at 36; at 200 m, in the
             // next case, the same speed is still below the pattern.
             AtsCore::SetBeaconData(Beacon(50, 0, 100.0f));
         },
         {"SfAts: EmergencyBrake: SpeedLimitBySignal beacon (type 50) at 137.9219 m: speed 36 km/h has reached the "
          "stop pattern's 35 km/h at 100 m before the stop point"}},
        {"below the stop pattern: no line",
         "",
         [](FrameDriver& d) {
             d.Step(50, 0.5);
             AtsCore::SetBeaconData(Beacon(50, 0, 200.0f));
         },
         {}},
        {"the immediate speed check reached",
         "",
         [](FrameDriver& d) {
             d.Step(50, 0.5);
             AtsCore::SetBeaconData(Beacon(55, 0, 0.0f, 30));
         },
         {"SfAts: EmergencyBrake: SpeedLimitImmediately beacon (type 55) at 137.9219 m: speed 36 km/h has reached "
          "the limit of 30 km/h"}},
        {"a short-range beacon",
         "",
         [](FrameDriver&) { AtsCore::SetBeaconData(Beacon(1)); },
         {"SfAts: EmergencyBrake: Short beacon (type 1) at 137.4219 m: the train is stopped at once"}},
        {"the departure check after its time",
         "",
         [](FrameDriver& d) {
             AtsCore::SetBeaconData(Beacon(60));
             for (int i = 0; i < 10; ++i) d.Step(50);
             // Ten frames of 50 ms have passed since beacon 60 started the timer: 500 ms against
             // the 300 ms given here.
             AtsCore::SetBeaconData(Beacon(61, 0, 0.0f, 300));
         },
         {"SfAts: EmergencyBrake: IllegalDeparturePrevention beacon (type 61) at 137.4219 m: 500 ms have passed "
          "since the timer start, more than the 300 ms allowed"}},
        {"reset with line E4 dead: one line per press, however long it is held",
         "",
         [](FrameDriver& d) {
             AtsCore::SetBeaconData(Beacon(1));
             d.Step(50);
             Press(AtsKey::B1);
             // Held for ten frames, the first press still gives one refusal, and the second press
             // gives the second. A check of the key's state in each frame would log eleven.
             for (int i = 0; i < 10; ++i) d.Step(50);
             Release(AtsKey::B1);
             d.Step(50);
             Press(AtsKey::B1);
             d.Step(50);
         },
         {"SfAts: EmergencyBrake: Short beacon (type 1) at 137.4219 m: the train is stopped at once",
          "SfAts: ResetRefused: B1 is pressed while line E4 (panel element 241) is dead: the emergency brake stays on",
          "SfAts: ResetRefused: B1 is pressed while line E4 (panel element 241) is dead: the emergency brake stays "
          "on"}},
        {"reset with line E4 dead during a warning",
         "",
         [](FrameDriver& d) {
             AtsCore::SetBeaconData(Beacon(0));
             d.Step(50);
             Press(AtsKey::B1);
             d.Step(50);
         },
         {"SfAts: ResetRefused: B1 is pressed while line E4 (panel element 241) is dead: the warning stays on"}},
        {"reset with line E4 live, and B1 with nothing to reset: no refusal",
         "",
         [](FrameDriver& d) {
             AtsCore::SetBeaconData(Beacon(1));
             d.Panel[LineE4] = 1;
             Press(AtsKey::B1);
             d.Step(50);
             Release(AtsKey::B1);
             // Line E4 goes dead again, but the first press has already released the brake. The
             // second B1 finds nothing to reset, so a dead line alone is not enough for a refusal.
             d.Panel[LineE4] = 0;
             d.Step(50);
             Press(AtsKey::B1);
             d.Step(50);
         },
         {"SfAts: EmergencyBrake: Short beacon (type 1) at 137.4219 m: the train is stopped at once"}},
        {"a reset in the frame the relay picks up: the next brake does not tell of that warning",
         "",
         [](FrameDriver& d) {
             d.Panel[LineE4] = 1;
             AtsCore::SetBeaconData(Beacon(0));
             for (int i = 0; i < 100; ++i) d.Step(50);  // the timer reaches 5000 ms in the next frame
             // With line E4 live, the reset falls in the very frame in which the 5000 ms run out,
             // so that warning leaves no brake line. The beacon after it must log its own reason;
             // a record left over from the warning would show up as an extra or wrong line.
             Press(AtsKey::B1);
             d.Step(50);
             Release(AtsKey::B1);
             AtsCore::SetBeaconData(Beacon(1));
             for (int i = 0; i < 5; ++i) d.Step(50);
         },
         {"SfAts: EmergencyBrake: Short beacon (type 1) at 137.4219 m: the train is stopped at once"}},
        {"a beacon type no kind answers to",
         "Long = 3\n",
         [](FrameDriver&) { AtsCore::SetBeaconData(Beacon(0, 0, 0.0f, 0)); },
         {"SfAts: UnknownBeacon: the beacon type 0 at 137.4219 m matches no beacon kind, so it has no effect (the "
          "kinds answer to 3, 1, 50, 55, 56, 60, 61, 25)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ModuleFiles files(ParameterFile(c.Parameters));
        test_support::LogCapture log;
        FrameDriver driver(Registry);
        // Without this check, a module that had failed to start could pass the cases that expect
        // no line. The assertion ends the whole test, not just this case.
        ASSERT_FALSE(AtsCore::IsFailSafe());
        StartUp(driver);
        // Drops what the start-up logged, so that only the lines Drive causes are compared.
        log.Clear();
        c.Drive(driver);
        EXPECT_EQ(SfAtsLines(log), c.Lines);
    }
}

// The decision line follows the controllers' own lines of the same frame.
TEST(DecisionLog, TheControllersOwnLinesComeFirst) {
    ModuleFiles files(ParameterFile(""));
    test_support::LogCapture log;
    FrameDriver driver(Registry);
    StartUp(driver);
    AtsCore::SetBeaconData(Beacon(0));
    log.Clear();
    // After 100 frames the timer is still one frame short of 5000 ms, as the reset case above
    // uses; the 101st frame lets it run out.
    for (int i = 0; i < 101; ++i) driver.Step(50);
    std::vector<std::string> lines;
    for (const auto& line : log.Texts())
        if (line.rfind("Called: Elapse", 0) != 0) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("TypeSController: URTimer: 5000", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("SfAts: EmergencyBrake: the warning of the Long beacon", 0), 0u) << lines[1];
}

// A program that drives the module from its file asks for every decision as a
// trace line; it reads back the record the behaviour filled, field for field,
// and before the line that names a brake.
TEST(DecisionLog, TraceLinesCarryEveryDecisionWhenAskedFor) {
    // Declared first, so the variable is set before the driver is made and is removed only after
    // the driver is gone.
    EnvironmentValueScope trace(AtsLogFile::TraceVariable, "1");
    ModuleFiles files(ParameterFile(""));
    test_support::LogCapture log;
    FrameDriver driver(Registry);
    StartUp(driver);
    log.Clear();
    AtsCore::SetBeaconData(Beacon(56, 3, 0.0f, 200));  // point check far above the standing train's speed
    AtsCore::SetBeaconData(Beacon(61, 0, 0.0f, 10));   // departure check, the timer never started
    // The three beacons come with no frame between them, and each leaves a trace line at once.
    // Only this one brakes, so the fourth line is its brake line, after its trace line.
    AtsCore::SetBeaconData(Beacon(1));
    std::vector<std::string> lines = SfAtsLines(log);
    ASSERT_EQ(lines.size(), 4u);
    std::vector<ProtectionDecision> decisions;
    for (const auto& line : {lines[0], lines[1], lines[2]}) {
        std::optional<ProtectionDecision> decision = ProtectionDecision::FromTraceText(line);
        ASSERT_TRUE(decision) << line;
        decisions.push_back(*decision);
    }
    EXPECT_EQ(decisions[0].What, ProtectionDecision::Kind::NotReached);
    EXPECT_EQ(decisions[0].BeaconKind, BeaconTypes::SpeedLimitByPoint);
    EXPECT_EQ(decisions[0].Beacon.Signal, 3);
    EXPECT_EQ(decisions[0].Limit, 200.0);
    EXPECT_EQ(decisions[0].Location, 137.4219);
    EXPECT_EQ(decisions[1].What, ProtectionDecision::Kind::WithinTime);
    // No beacon 60 came before, so no time is running; a departure check with an unstarted timer
    // counts as within time.
    EXPECT_FALSE(decisions[1].TimerRunning);
    EXPECT_EQ(decisions[1].Limit, 10.0);
    EXPECT_EQ(decisions[2].What, ProtectionDecision::Kind::Stop);
    EXPECT_EQ(lines[3].rfind("SfAts: EmergencyBrake: Short beacon", 0), 0u) << lines[3];
}

TEST(ProtectionDecision, TraceTextReadsBackTheWholeRecord) {
    ProtectionDecision decision;
    decision.What = ProtectionDecision::Kind::Unacknowledged;
    decision.BeaconKind = BeaconTypes::SpeedLimitByPoint;
    // Values that a careless number format would damage: a negative type, 0.1f, which has no exact
    // binary form, the largest int32_t, and below them a double of 15 digits and one as small as
    // 1e-300. The comparisons are exact, so the text must carry enough digits to restore the same
    // value.
    decision.Beacon = AtsBeaconData{-7, 2, 0.1f, 2147483647};
    decision.Location = 1234.56789012345;
    decision.Value = 5000.000000001;
    decision.Limit = 1e-300;
    decision.LineLive = true;
    decision.KeyHeld = true;
    decision.LineElement = 242;
    decision.Braking = true;
    decision.TimerRunning = true;
    std::optional<ProtectionDecision> read = ProtectionDecision::FromTraceText(decision.TraceText());
    ASSERT_TRUE(read) << decision.TraceText();
    EXPECT_EQ(read->What, decision.What);
    EXPECT_EQ(read->BeaconKind, decision.BeaconKind);
    EXPECT_EQ(read->Beacon.Type, decision.Beacon.Type);
    EXPECT_EQ(read->Beacon.Signal, decision.Beacon.Signal);
    EXPECT_EQ(read->Beacon.Distance, decision.Beacon.Distance);
    EXPECT_EQ(read->Beacon.Optional, decision.Beacon.Optional);
    EXPECT_EQ(read->Location, decision.Location);
    EXPECT_EQ(read->Value, decision.Value);
    EXPECT_EQ(read->Limit, decision.Limit);
    EXPECT_TRUE(read->LineLive && read->KeyHeld && read->Braking && read->TimerRunning);
    EXPECT_EQ(read->LineElement, decision.LineElement);

    // Goes through the kinds by number, so it relies on values without gaps and on ResetRefused
    // being the last; a kind added after it would be left out until this bound is moved.
    for (size_t kind = 0; kind <= static_cast<size_t>(ProtectionDecision::Kind::ResetRefused); ++kind) {
        decision.What = static_cast<ProtectionDecision::Kind>(kind);
        SCOPED_TRACE(ProtectionDecision::KindName(decision.What));
        read = ProtectionDecision::FromTraceText(decision.TraceText());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->What, decision.What);
    }
}

TEST(ProtectionDecision, FromTraceTextTakesOnlyTraceLines) {
    struct Case {
        const char* Name;
        std::string Message;
        bool Read;
        int32_t LineElement;  // when read
    };
    // The prefix and a known What are required; the other fields are forgiving. A number must be
    // valid to its end: 5x is not taken as 5, and the field keeps its default of -1.
    const Case cases[] = {
        {"a decision line of the log", "SfAts: EmergencyBrake: Short beacon (type 1) at 5 m", false, 0},
        {"no kind", "SfAts: Decision: LineElement=5", false, 0},
        {"an unknown kind", "SfAts: Decision: What=Sleeping LineElement=5", false, 0},
        {"an unknown field is skipped", "SfAts: Decision: What=Stop Colour=red LineElement=5", true, 5},
        {"a value that is no number keeps the default", "SfAts: Decision: What=Stop LineElement=5x", true, -1},
        {"a missing field keeps the default", "SfAts: Decision: What=Stop", true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::optional<ProtectionDecision> read = ProtectionDecision::FromTraceText(c.Message);
        ASSERT_EQ(read.has_value(), c.Read);
        if (read) EXPECT_EQ(read->LineElement, c.LineElement);
    }
}
