// Scripted runs of the built module through its exports: the handles, lamps and
// sound instructions it gives back frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "module_fixture.hpp"
#include "runtime/ats_records.hpp"
#include "host/host_module.hpp"

using protection_test::ModuleDirectory;
using protection_test::ParameterFile;

namespace {
constexpr AtsVehicleSpec Spec{8, 5, 1, 6, 10};
constexpr int32_t DriverPower = 3;
constexpr int32_t Untouched = -7;  // what the host arrays hold before the module writes

// Where the module's elements are; -1 for an element that must never be written.
struct Elements {
    int32_t White = 0, Red = 1, E4 = 241, A4 = 242;
    int32_t Bell = 0, Chime = 1, Left = 21, Right = 22;
};

struct Handles {
    int32_t Brake, Power;
};
constexpr Handles Driver{0, DriverPower};
constexpr Handles Emergency{Spec.BrakeNotches + 1, 0};

enum class Op { Frames, KeyDown, KeyUp, Beacon, Line, Start };

// Frames: Count frames, each Dt ms later and Dx m further (speed Dx / Dt * 3600
// km/h), each expected to return Expect and show Lamps (W white, R red) and
// Sounds (B bell looping, C chime looping). Line: panel line (E4 or A4 by
// Key 0 / 1) set to Value. Start: Initialize.
struct Step {
    Op Operation;
    int32_t Count = 0;
    int32_t Dt = 0;
    double Dx = 0.0;
    Handles Expect{};
    std::string_view Lamps{};
    std::string_view Sounds{};
    int32_t Key = 0;
    int32_t Value = 0;
    AtsBeaconData Beacon{};
};

Step F(int32_t count, int32_t dt, double dx, Handles expect, std::string_view lamps, std::string_view sounds) {
    return Step{Op::Frames, count, dt, dx, expect, lamps, sounds};
}
Step Down(AtsKey key) { return Step{.Operation = Op::KeyDown, .Key = static_cast<int32_t>(key)}; }
Step Up(AtsKey key) { return Step{.Operation = Op::KeyUp, .Key = static_cast<int32_t>(key)}; }
Step B(int32_t type, int32_t signal = 0, float distance = 0.0f, int32_t optional = 0) {
    return Step{.Operation = Op::Beacon, .Beacon = AtsBeaconData{type, signal, distance, optional}};
}
Step E4(int32_t value) { return Step{.Operation = Op::Line, .Key = 0, .Value = value}; }
Step A4(int32_t value) { return Step{.Operation = Op::Line, .Key = 1, .Value = value}; }
Step Start() { return Step{.Operation = Op::Start}; }

// The initialisation-mode beacon that skips the start-up.
Step Skip() { return B(25, 0, 0.0f, 250); }

struct Scenario {
    std::string Name;
    std::vector<Step> Steps;
    // One letter per frame: L left stroke, R right stroke, - none.
    std::string Strokes{};
    std::string ExtraParameters{};
    Elements At{};
};

std::string Lamps(const std::array<int32_t, 256>& panel, const Elements& at) {
    std::string text;
    auto lamp = [&](int32_t index, char letter) {
        if (index < 0) return;
        if (panel[index] == 1) {
            text += letter;
        } else if (panel[index] != 0) {
            text += '?';
        }
    };
    lamp(at.White, 'W');
    lamp(at.Red, 'R');
    return text;
}

std::string Sounds(const std::array<int32_t, 256>& sound, const Elements& at) {
    std::string text;
    auto looping = [&](int32_t index, char letter) {
        if (index < 0) return;
        if (sound[index] == AtsSoundControlInstruction::PlayLooping) {
            text += letter;
        } else if (sound[index] != AtsSoundControlInstruction::Stop) {
            text += '?';
        }
    };
    looping(at.Bell, 'B');
    looping(at.Chime, 'C');
    return text;
}

char Stroke(const std::array<int32_t, 256>& sound, const Elements& at) {
    namespace S = AtsSoundControlInstruction;
    int32_t left = sound[at.Left], right = sound[at.Right];
    if (left == S::Play && right == S::Continue) return 'L';
    if (left == S::Continue && right == S::Play) return 'R';
    if (left == S::Continue && right == S::Continue) return '-';
    return '?';
}

std::string Describe(int32_t brake, int32_t power, int32_t reverser, int32_t constantSpeed, std::string_view lamps,
                     std::string_view sounds) {
    return "brake " + std::to_string(brake) + ", power " + std::to_string(power) + ", reverser " +
           std::to_string(reverser) + ", speed control " + std::to_string(constantSpeed) + ", lamps '" +
           std::string(lamps) + "', sounds '" + std::string(sounds) + "'";
}

// Every element the module does not own keeps what the host put there.
void ExpectOthersUntouched(const std::array<int32_t, 256>& array, std::initializer_list<int32_t> owned,
                           const char* what) {
    for (int32_t i = 0; i < 256; ++i) {
        bool isOwned = std::find(owned.begin(), owned.end(), i) != owned.end();
        if (!isOwned) {
            EXPECT_EQ(array[i], Untouched) << what << " element " << i;
        }
    }
}

// Load, the vehicle data, the driver's reverser and power, and a run start, as a host begins.
void StartRun(HostModule& module, const AtsVehicleSpec& spec = Spec, int32_t reverser = 1) {
    module.Load();
    module.SetVehicleSpec(spec);
    module.SetReverser(reverser);
    module.SetPower(DriverPower);
    module.Initialize(0);
}

void RunScenario(const Scenario& scenario) {
    SCOPED_TRACE(scenario.Name);
    ModuleDirectory directory(ParameterFile(scenario.ExtraParameters));
    HostModule module(directory.ModulePath().string());
    const Elements& at = scenario.At;

    std::array<int32_t, 256> panel, sound;
    panel.fill(Untouched);
    sound.fill(Untouched);
    panel[at.E4] = 0;
    panel[at.A4] = 0;

    StartRun(module);

    // A non-round place and time: round values hide rounding faults.
    AtsVehicleState state{502.9166, 0.0f, 3600017, 0, 0, 0, 0, 0, 0};
    std::string strokes;
    int frame = 0;
    for (const Step& step : scenario.Steps) {
        switch (step.Operation) {
            case Op::KeyDown: module.KeyDown(step.Key); break;
            case Op::KeyUp: module.KeyUp(step.Key); break;
            case Op::Beacon: module.SetBeaconData(step.Beacon); break;
            case Op::Line: panel[step.Key == 0 ? at.E4 : at.A4] = step.Value; break;
            case Op::Start: module.Initialize(0); break;
            case Op::Frames:
                for (int32_t i = 0; i < step.Count; ++i) {
                    ++frame;
                    state.Time += step.Dt;
                    state.Location += step.Dx;
                    AtsHandles handles = module.Elapse(state, panel.data(), sound.data());
                    std::string actual = Describe(handles.Brake, handles.Power, handles.Reverser, handles.ConstantSpeed,
                                                  Lamps(panel, at), Sounds(sound, at));
                    std::string expected =
                        Describe(step.Expect.Brake, step.Expect.Power, 1, 0, step.Lamps, step.Sounds);
                    if (actual != expected) {
                        ADD_FAILURE() << "frame " << frame << ": expected " << expected << ", got " << actual;
                        return;
                    }
                    strokes += Stroke(sound, at);
                }
                break;
        }
    }
    EXPECT_EQ(strokes, scenario.Strokes);
    ExpectOthersUntouched(panel, {at.White, at.Red, at.E4, at.A4}, "panel");
    ExpectOthersUntouched(sound, {at.Bell, at.Chime, at.Left, at.Right}, "sound");
    module.Dispose();
}

}  // namespace

TEST(SfAtsModule, WarningStartUpAndStops) {
    const std::vector<Scenario> scenarios = {
        {"acknowledged warning, then chime stop",
         {Skip(), F(1, 100, 0, Driver, "W", ""), B(0), F(2, 100, 0, Driver, "R", "BC"), A4(1), Down(AtsKey::S),
          F(2, 100, 0, Driver, "", "C"), Up(AtsKey::S), F(1, 100, 0, Driver, "W", "C"), Down(AtsKey::A1),
          F(2, 100, 0, Driver, "W", ""), Up(AtsKey::A1)},
         "---L----"},
        {"a held chime-stop key acts in the frame of the press only",
         {F(1, 100, 0, Driver, "", ""), F(1, 100, 0, Driver, "R", "BC"), Down(AtsKey::A1),
          F(1, 100, 0, Driver, "R", "B"), F(1, 100, 0, Driver, "R", "BC"), Up(AtsKey::A1), Down(AtsKey::A1),
          F(1, 100, 0, Driver, "R", "BC"),  // released and pressed between frames: no trace
          Up(AtsKey::A1), F(1, 100, 0, Driver, "R", "BC"), Down(AtsKey::A1), F(1, 100, 0, Driver, "R", "B")},
         "----L--"},
        {"acknowledgement without line A4 only darkens the white lamp",
         {Skip(), F(1, 100, 0, Driver, "W", ""), B(0), Down(AtsKey::S), F(1, 100, 0, Driver, "R", "BC"), Up(AtsKey::S),
          F(1, 100, 0, Driver, "R", "BC")},
         "---"},
        {"unacknowledged warning: emergency brake at 5000 ms until reset with line E4",
         {Skip(), F(1, 1000, 0, Driver, "W", ""), B(0), F(5, 1000, 0, Driver, "R", "BC"),
          F(1, 1000, 0, Emergency, "R", "BC"), A4(1), Down(AtsKey::S), F(1, 1000, 0, Emergency, "R", "BC"),
          Up(AtsKey::S), Down(AtsKey::B1), F(1, 1000, 0, Emergency, "R", "BC"), E4(-1), F(1, 1000, 0, Driver, "W", "C"),
          Up(AtsKey::B1), Down(AtsKey::A1), F(1, 1000, 0, Driver, "W", "")},
         "-LRLRLRLRL-"},
        {"start-up: all-off first frame, 2000 ms of bell and red lamp, chime until stopped",
         {F(1, 100, 0, Driver, "", ""), F(20, 100, 0, Driver, "R", "BC"), F(1, 100, 0, Driver, "W", "C"),
          Down(AtsKey::A1), F(1, 100, 0, Driver, "W", "")},
         "---L--R--L--R--L--R--L-"},
        {"initialisation mode outside 200 to 299 keeps the start-up",
         {B(25, 0, 0, 150), B(25, 0, 0, 300), B(25, 0, 0, -250), B(25, 0, 0, 2000), F(1, 100, 0, Driver, "", ""),
          F(1, 100, 0, Driver, "R", "BC")},
         "--"},
        {"initialisation mode 299 skips the start-up",
         {B(25, 0, 0, 299), F(1, 17, 0.1, Driver, "W", ""), F(1, 233, 2.9, Driver, "W", "")},
         "--"},
        {"initialisation mode inside the window ends it; the latched chime stays",
         {F(1, 100, 0, Driver, "", ""), F(2, 100, 0, Driver, "R", "BC"), B(25, 0, 0, 200),
          F(2, 100, 0, Driver, "W", "C")},
         "---L-"},
        {"a new run start restarts the start-up and releases a stop",
         {Skip(), F(1, 100, 0, Driver, "W", ""), B(1), F(1, 100, 0, Emergency, "R", "BC"), Start(),
          F(1, 100, 0, Driver, "", ""), F(1, 100, 0, Driver, "R", "BC")},
         "----"},
        {"short-range beacon stops at once; with a signal it does nothing",
         {Skip(), F(1, 59, 0.7, Driver, "W", ""), B(1, 2), F(1, 113, 0.3, Driver, "W", ""), B(1),
          F(1, 7, 0, Emergency, "R", "BC"), E4(1), Down(AtsKey::B1), F(1, 131, 0, Driver, "W", "C")},
         "----"},
        {"beacons between a run start and its first frame are ignored, except timer start and skip",
         {B(0), B(1), B(50), B(55), B(56), B(61, 0, 0, -1), B(60), Skip(), F(6, 100, 0, Driver, "W", ""),
          B(61, 0, 0, 499), F(1, 100, 0, Emergency, "R", "BC")},
         "-------"},
    };
    for (const Scenario& scenario : scenarios) RunScenario(scenario);
}

// Each check at and below its limit through the exports, the speed derived from
// uneven frames before the beacon. The rule's whole table (above, backwards,
// standing) is the controllers' (TypeSController, TypeSNController); the signal
// field is the behaviour's (SfAts.BeaconGuards).
TEST(SfAtsModule, SpeedChecksCountReachingTheLimit) {
    struct Case {
        const char* Name;
        int32_t Type;
        double Dx;  // metres per 100 ms: 1 m is 36 km/h
        int32_t Signal;
        int32_t Limit;
        bool Acts;
    };
    const Case cases[] = {
        {"point check at the limit", 56, 1.0, 0, 36, true},
        {"point check below", 56, 1.0, 0, 37, false},
        {"immediate check at the limit", 55, 1.0, 0, 36, true},
        {"immediate check below", 55, 1.0, 0, 37, false},
        {"immediate check backwards at the limit", 55, -1.0, 0, 36, true},
    };
    for (const Case& c : cases) {
        // The point check warns (brake only after 5000 ms), the immediate check brakes at once.
        bool point = c.Type == 56;
        Handles after = c.Acts && !point ? Emergency : Driver;
        std::string_view lamps = c.Acts ? "R" : "W";
        std::string_view sounds = c.Acts ? "BC" : "";
        RunScenario({c.Name,
                     {Skip(), F(1, 73, c.Dx * 0.73, Driver, "W", ""), F(1, 131, c.Dx * 1.31, Driver, "W", ""),
                      B(c.Type, c.Signal, 0.0f, c.Limit), F(1, 89, c.Dx * 0.89, after, lamps, sounds)},
                     "---"});
    }
}

TEST(SfAtsModule, DepartureAndStopPattern) {
    const std::vector<Scenario> scenarios = {
        {"departure prevention: stop once more time has passed than the check allows",
         {Skip(), F(1, 100, 0, Driver, "W", ""), B(60), F(5, 100, 0, Driver, "W", ""), B(61, 0, 0, 500), B(61, 1, 0, 0),
          F(1, 100, 0, Driver, "W", ""), B(61, 0, 0, 599), F(1, 100, 0, Emergency, "R", "BC")},
         "--------"},
        {"departure prevention restarts at a second timer start",
         {Skip(), F(1, 100, 0, Driver, "W", ""), B(60), F(5, 100, 0, Driver, "W", ""), B(60),
          F(2, 100, 0, Driver, "W", ""), B(61, 0, 0, 200), F(1, 100, 0, Driver, "W", ""), B(61, 0, 0, 299),
          F(1, 100, 0, Emergency, "R", "BC")},
         "----------"},
        // Track (0,0), (50,25), (100,35), (200,50); the train runs at 36 km/h (0.01 m per ms).
        {"stop pattern: allowed 50 km/h at 120 m, 35 km/h at 100 m",
         {Skip(), F(1, 83, 0.83, Driver, "W", ""), F(1, 117, 1.17, Driver, "W", ""), B(50, 0, 120.0f),
          F(1, 61, 0.61, Driver, "W", ""), B(50, 1, 100.0f), F(1, 143, 1.43, Driver, "W", ""), B(50, 0, 100.0f),
          F(1, 97, 0.97, Emergency, "R", "BC")},
         "-----"},
        {"stop pattern: allowed 35 km/h at 100 m, the train at 35 km/h stops",
         {Skip(), F(1, 100, 35.0 / 36.0, Driver, "W", ""), F(1, 67, 35.0 / 3600.0 * 67, Driver, "W", ""),
          B(50, 0, 100.0f), F(1, 100, 35.0 / 36.0, Emergency, "R", "BC")},
         "---"},
        {"stop pattern: beyond the table the last point allows 50 km/h",
         {Skip(), F(2, 100, 49.0 / 36.0, Driver, "W", ""), B(50, 0, 500.0f), F(1, 100, 49.0 / 36.0, Driver, "W", ""),
          B(50, 0, 0.0f), F(1, 100, 49.0 / 36.0, Emergency, "R", "BC")},
         "----"},
    };
    for (const Scenario& scenario : scenarios) RunScenario(scenario);
}

TEST(SfAtsModule, ParameterFileMovesElementsAndBeacons) {
    const std::vector<Scenario> scenarios = {
        {"moved panel, sound and beacon numbers",
         {Skip(), F(1, 100, 0, Driver, "W", ""), B(0), F(1, 100, 0, Driver, "W", ""), B(7),
          F(3, 100, 0, Driver, "R", "BC"), A4(1), Down(AtsKey::S), F(1, 100, 0, Driver, "", "C"), Up(AtsKey::S),
          Down(AtsKey::A1), F(1, 100, 0, Driver, "W", "")},
         "----L--",
         "WhiteLamp = 11\nredlamp=10\nLineE4 = 101\nLineA4 = 100\nBell = 5\nChime = 6\nChimeLeft = 30\n"
         "ChimeRight = 31\nLong = 7\n",
         Elements{11, 10, 101, 100, 5, 6, 30, 31}},
        {"the reset reads the moved line E4",
         {Skip(), F(1, 43, 0.2, Driver, "W", ""), B(1), F(1, 157, 0, Emergency, "R", "BC"), Down(AtsKey::B1),
          F(1, 71, 0, Emergency, "R", "BC"), E4(1), F(1, 119, 0, Driver, "W", "C")},
         "---L",
         "LineE4 = 7\n",
         Elements{.E4 = 7}},
        {"two kinds on one number: Long and the immediate check both act on beacon 55",
         {Skip(), F(1, 100, 0, Driver, "W", ""), B(0), F(1, 100, 0, Driver, "W", ""), B(55, 0, 0, 1000),
          F(1, 100, 0, Driver, "R", "BC"), Start(), Skip(), F(1, 100, 0, Driver, "W", ""), B(55, 0, 0, 0),
          F(1, 100, 0, Emergency, "R", "BC")},
         "-----",
         "Long = 55\n"},
        {"empty values keep the built-in numbers",
         {Skip(), F(1, 37, 0.4, Driver, "W", ""), B(0), F(1, 163, 0.9, Driver, "R", "BC")},
         "--",
         "RedLamp =\nLong=\n"},
    };
    for (const Scenario& scenario : scenarios) RunScenario(scenario);
}

TEST(SfAtsModule, RunsWithTheSettingsShippedBesideIt) {
    // The built module in its own directory, with the parameter file and table
    // the build puts there: a run start shows the start-up, not the fail-safe brake.
    HostModule module(test_support::EnvironmentValue("SFATS_MODULE"));
    std::array<int32_t, 256> panel{}, sound{};
    module.Load();
    module.SetVehicleSpec(Spec);
    module.SetPower(DriverPower);
    module.Initialize(0);
    AtsVehicleState state{0.0, 0.0f, 0, 0, 0, 0, 0, 0, 0};
    module.Elapse(state, panel.data(), sound.data());
    state.Time += 100;
    AtsHandles handles = module.Elapse(state, panel.data(), sound.data());
    EXPECT_EQ(handles.Brake, 0);
    EXPECT_EQ(handles.Power, DriverPower);
    EXPECT_EQ(Lamps(panel, Elements{}), "R");
    EXPECT_EQ(Sounds(sound, Elements{}), "BC");
    module.SetBeaconData(AtsBeaconData{1, 0, 0.0f, 0});
    state.Time += 100;
    EXPECT_EQ(module.Elapse(state, panel.data(), sound.data()).Brake, Emergency.Brake);
    module.Dispose();
}

// Settings that Load refuses before the module knows its element numbers: every
// frame brakes, follows the driver's reverser, and leaves the host's arrays alone.
TEST(SfAtsModule, ElementsOnOneNumberAndDescendingTablesFailLoad) {
    struct Case {
        const char* Name;
        std::string ExtraParameters;
        std::string Table = protection_test::StopPatternTable;
    };
    const Case cases[] = {
        {"the white lamp on line E4", "WhiteLamp = 241\n"},
        {"line E4 on line A4", "LineE4 = 242\n"},
        {"the red lamp on the white lamp", "RedLamp = 0\n"},
        {"line A4 moved onto a moved lamp", "RedLamp = 17\nLineA4 = 17\n"},
        {"the chime on the bell", "Chime = 0\n"},
        {"the right stroke on the left", "ChimeRight = 21\n"},
        {"a table written far to near", "", "800,110\n400,80\n100,35\n0,0\n"},
        {"a distance repeated", "", "0,0\n50,25\n50.0,30\n200,50\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ModuleDirectory directory(ParameterFile(c.ExtraParameters), c.Table);
        HostModule module(directory.ModulePath().string());
        std::array<int32_t, 256> panel, sound;
        panel.fill(Untouched);
        sound.fill(Untouched);
        StartRun(module, Spec, -1);
        AtsVehicleState state{1234.567, 0.0f, 98765, 0, 0, 0, 0, 0, 0};
        for (int32_t step : {17, 233, 41}) {
            state.Time += step;
            AtsHandles handles = module.Elapse(state, panel.data(), sound.data());
            EXPECT_EQ(Describe(handles.Brake, handles.Power, handles.Reverser, handles.ConstantSpeed, "", ""),
                      Describe(Emergency.Brake, 0, -1, 0, "", ""));
        }
        ExpectOthersUntouched(panel, {}, "panel");
        ExpectOthersUntouched(sound, {}, "sound");
        module.Dispose();
    }
}

// A fault once the elements are known: every frame brakes without traction,
// follows the driver's reverser, stops every sound and shows the fault, the red
// lamp lit and the white lamp dark, at the elements the settings give.
TEST(SfAtsModule, FailSafeFramesStopTheSoundsAndShowTheFault) {
    struct Case {
        const char* Name;
        std::string ExtraParameters;
        bool FaultInFrame;  // else Load fails after the elements were named
        Elements At{};
    };
    const Case cases[] = {
        {"a frame without arrays while the bell and chime ring", "", true},
        {"the same with moved elements",
         "WhiteLamp = 11\nRedLamp = 10\nBell = 5\nChime = 6\nChimeLeft = 30\nChimeRight = 31\n", true,
         Elements{11, 10, 241, 242, 5, 6, 30, 31}},
        {"Load fails at a beacon number after the elements were named", "Long = first\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ModuleDirectory directory(ParameterFile(c.ExtraParameters));
        HostModule module(directory.ModulePath().string());
        std::array<int32_t, 256> panel, sound;
        panel.fill(Untouched);
        sound.fill(Untouched);
        panel[c.At.E4] = 0;
        panel[c.At.A4] = 0;
        StartRun(module);
        AtsVehicleState state{987654.321, 0.0f, 7654321, 0, 0, 0, 0, 0, 0};
        auto frame = [&](int32_t step) {
            state.Time += step;
            state.Location += step * 0.0131;
            return module.Elapse(state, panel.data(), sound.data());
        };
        if (c.FaultInFrame) {
            // The start-up: bell, chime and red lamp on.
            frame(23);
            AtsHandles ringing = frame(171);
            ASSERT_EQ(
                Describe(ringing.Brake, ringing.Power, ringing.Reverser, 0, Lamps(panel, c.At), Sounds(sound, c.At)),
                Describe(0, DriverPower, 1, 0, "R", "BC"));
            state.Time += 57;
            module.Elapse(state, nullptr, nullptr);  // the fault
        }
        for (int32_t reverser : {1, -1, 0}) {
            SCOPED_TRACE(reverser);
            module.SetReverser(reverser);
            module.SetPower(DriverPower);
            sound[c.At.Left] = sound[c.At.Right] = AtsSoundControlInstruction::Continue;
            AtsHandles handles = frame(reverser == 0 ? 1000 : 89);
            EXPECT_EQ(Describe(handles.Brake, handles.Power, handles.Reverser, handles.ConstantSpeed,
                               Lamps(panel, c.At), Sounds(sound, c.At)),
                      Describe(Emergency.Brake, 0, reverser, 0, "R", ""));
            EXPECT_EQ(sound[c.At.Left], AtsSoundControlInstruction::Stop);
            EXPECT_EQ(sound[c.At.Right], AtsSoundControlInstruction::Stop);
        }
        ExpectOthersUntouched(panel, {c.At.White, c.At.Red, c.At.E4, c.At.A4}, "panel");
        ExpectOthersUntouched(sound, {c.At.Bell, c.At.Chime, c.At.Left, c.At.Right}, "sound");
        module.Dispose();
    }
}

// Degenerate vehicle data: the emergency brake saturates and is at least notch 1,
// in the protection's own braking and in the fail-safe state.
TEST(SfAtsModule, TheEmergencyBrakeNeverWraps) {
    struct Case {
        int32_t BrakeNotches, Emergency;
    };
    for (const Case& c : {Case{INT32_MAX, INT32_MAX}, Case{-1, 1}, Case{0, 1}, Case{INT32_MIN, 1}}) {
        SCOPED_TRACE(c.BrakeNotches);
        const AtsVehicleSpec spec{c.BrakeNotches, 5, 1, 6, 10};
        for (bool loads : {true, false}) {
            SCOPED_TRACE(loads ? "protection braking" : "fail-safe state");
            ModuleDirectory directory(loads ? std::optional<std::string>(ParameterFile("")) : std::nullopt);
            HostModule module(directory.ModulePath().string());
            std::array<int32_t, 256> panel{}, sound{};
            StartRun(module, spec);
            AtsVehicleState state{0.3, 0.0f, 3, 0, 0, 0, 0, 0, 0};
            module.SetBeaconData(AtsBeaconData{25, 0, 0.0f, 250});  // skip the start-up
            module.Elapse(state, panel.data(), sound.data());
            module.SetBeaconData(AtsBeaconData{1, 0, 0.0f, 0});  // short-range: stop at once
            state.Time += 77;
            AtsHandles handles = module.Elapse(state, panel.data(), sound.data());
            EXPECT_EQ(handles.Brake, c.Emergency);
            EXPECT_EQ(handles.Power, 0);
            module.Dispose();
        }
    }
}

// At a stop-pattern beacon the table is looked up with the beacon's distance
// itself: exactly at a table distance the train gets that point's speed, from
// any location. Where location + distance crosses a power of two, location +
// distance - location is more than the distance in double precision (at 14.0023
// m for 50 m, 28.0003 m for 100 m, 56.7891 m for 200 m, 32717.891 m and
// 1048500.123 m for 100 and 200 m), which would give the next point's speed.
TEST(SfAtsModule, ABeaconAtATableDistanceGetsThatPointsSpeed) {
    struct Point {
        float Distance;
        double Speed;  // of the table (0,0), (50,25), (100,35), (200,50)
    };
    const Point points[] = {{50.0f, 25.0}, {100.0f, 35.0}, {200.0f, 50.0}};
    for (double at : {0.3, 14.0023, 28.0003, 56.7891, 502.9166, 32717.891, 987654.321, 1048500.123}) {
        SCOPED_TRACE(testing::Message() << "beacon at " << at << " m");
        ModuleDirectory directory(ParameterFile(""));
        HostModule module(directory.ModulePath().string());
        std::array<int32_t, 256> panel{}, sound{};
        StartRun(module);
        int32_t time = 1234567;
        for (const Point& point : points) {
            // Just at the point's speed the train stops; 1 km/h less it runs on.
            for (double speed : {point.Speed + 0.01, point.Speed - 1.0}) {
                SCOPED_TRACE(testing::Message() << point.Distance << " m at " << speed << " km/h");
                module.Initialize(0);
                module.SetBeaconData(AtsBeaconData{25, 0, 0.0f, 250});  // skip the start-up
                // Three frames that end exactly at the beacon.
                for (int32_t before : {70, 29, 0}) {
                    time += before == 0 ? 29 : 41;
                    AtsVehicleState state{at - speed / 3600.0 * before, 0.0f, time, 0, 0, 0, 0, 0, 0};
                    module.Elapse(state, panel.data(), sound.data());
                }
                module.SetBeaconData(AtsBeaconData{50, 0, point.Distance, 0});
                time += 31;
                AtsVehicleState state{at + speed / 3600.0 * 31, 0.0f, time, 0, 0, 0, 0, 0, 0};
                bool stops = speed >= point.Speed;
                EXPECT_EQ(module.Elapse(state, panel.data(), sound.data()).Brake, stops ? Emergency.Brake : 0);
            }
        }
        module.Dispose();
    }
}
