/*
 * Drives the static entry points of AtsCore as a host would and watches the effect mainly through
 * the returned handles, the captured log and the journal of the recording behaviours. A hook in
 * the journal sees behaviour events and can throw, which is how faults are planted. A fault puts
 * the module into a fail-safe state, in which frames return the emergency brake until the next
 * Load. Module and journal outlive a single test, so the fixture clears both before and after.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <string>

#include "runtime/ats_core.hpp"
#include "platform/ats_error.hpp"
#include "runtime/ats_simulation_environment.hpp"
#include "runtime/recording_behaviours.hpp"
#include "support/test_support.hpp"

using namespace recording;

namespace {
constexpr AtsVehicleSpec Spec{8, 5, 2, 7, 6};
// Five is created and called first.
constexpr AtsBehaviourClass TwoBehaviours[] = {AtsBehaviourClass::Of<Five>("Five"),
                                               AtsBehaviourClass::Of<Plain>("Plain")};

// The result of action, with the fault report it writes to stderr kept out of
// the test output (natively; under Wine stderr is left as it is).
template <class Action>
auto WithoutFaultReport(Action action) {
#ifndef _WIN32
    // Capturing has to begin before the action, and googletest allows one stderr capture at a
    // time, so the action must not start its own.
    testing::internal::CaptureStderr();
#endif
    auto result = action();
#ifndef _WIN32
    // The text is thrown away, but the call is needed to end the capture and give stderr back.
    testing::internal::GetCapturedStderr();
#endif
    return result;
}

// Gives each test an unloaded module and an empty journal, plus panel and sound arrays that live
// through all its frames.
class CoreTest : public ::testing::Test {
public:
    void SetUp() override {
        Journal::Reset();
        AtsCore::Load({});  // leaves any fail-safe state of an earlier test
        // Load comes first because Dispose alone keeps the fail-safe state; disposing then takes
        // the test back to an unloaded module.
        AtsCore::Dispose();
    }
    void TearDown() override {
        // The hook goes first: it may refer to locals of the finished test, and Dispose can still
        // raise OnDestroy and run it.
        Journal::Current().Hook = nullptr;
        AtsCore::Dispose();
        Journal::Reset();
    }
    AtsHandles Frame(int32_t time) {
        AtsVehicleState state{};
        state.Time = time;
        return AtsCore::Elapse(state, panel.data(), sound.data());
    }
    std::array<int32_t, 256> panel{};
    std::array<int32_t, 256> sound{};
};

// Text makes a failed comparison readable: brake 9 with the reverser at -1 gives B9 P0 R-1 C0.
std::string Describe(const AtsHandles& h) {
    return "B" + std::to_string(h.Brake) + " P" + std::to_string(h.Power) + " R" + std::to_string(h.Reverser) + " C" +
           std::to_string(h.ConstantSpeed);
}
}  // namespace

TEST_F(CoreTest, GetPluginVersionAnswersAtAnyTimeWithoutALogLine) {
    test_support::LogCapture capture;
    EXPECT_EQ(AtsCore::GetPluginVersion(), 131072);
    AtsCore::Load({});
    AtsCore::Dispose();
    capture.Clear();
    // The same number in hexadecimal: 2 * 65536 = 131072. The log was cleared because Load and
    // Dispose write lines of their own.
    EXPECT_EQ(AtsCore::GetPluginVersion(), 0x00020000);
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(CoreTest, ElevenExportsLogOneLineBeforeTheyActAndFiveLogNothing) {
    struct Case {
        const char* line;   // nullptr: no line
        const char* event;  // the behaviour event it leads to, or nullptr
        std::function<void(CoreTest&)> call;
        size_t readerLines = 0;  // lines of the parameter file reader that follow
    };
    // The rows run in order on one loaded module, so Load must stay first, SetVehicleSpec before
    // the frames and handle moves, and Dispose last.
    const Case cases[] = {
        // Creating the environment reads the parameter file: none lies beside the test program, a Warning says so.
        {"Called: Load()", "Awake", [](CoreTest&) { AtsCore::Load(OneBehaviour); }, 1},
        {"Called: SetVehicleSpec()", "OnActivate", [](CoreTest&) { AtsCore::SetVehicleSpec(Spec); }},
        {"Called: Initialize()", "OnStart", [](CoreTest&) { AtsCore::Initialize(0); }},
        {nullptr, "Update", [](CoreTest& t) { t.Frame(0); }},
        {"Called: SetPower()", "OnControlHandleMoved", [](CoreTest&) { AtsCore::SetPower(1); }},
        {"Called: SetBrake()", "OnControlHandleMoved", [](CoreTest&) { AtsCore::SetBrake(1); }},
        {"Called: SetReverser()", "OnControlHandleMoved", [](CoreTest&) { AtsCore::SetReverser(1); }},
        {nullptr, nullptr, [](CoreTest&) { AtsCore::KeyDown(0); }},
        {nullptr, nullptr, [](CoreTest&) { AtsCore::KeyUp(0); }},
        {nullptr, "OnHornBlew", [](CoreTest&) { AtsCore::HornBlow(0); }},
        {"Called: DoorOpen()", "OnDoorStateChanged", [](CoreTest&) { AtsCore::DoorOpen(); }},
        {"Called: DoorClose()", "OnDoorStateChanged", [](CoreTest&) { AtsCore::DoorClose(); }},
        {"Called: SetSignal()", "OnSignalChanged", [](CoreTest&) { AtsCore::SetSignal(1); }},
        {"Called: SetBeaconData()", "OnBeaconDataReceived", [](CoreTest&) { AtsCore::SetBeaconData({}); }},
        {nullptr, nullptr, [](CoreTest&) { AtsCore::GetPluginVersion(); }},
        {"Called: Dispose()", "OnDestroy", [](CoreTest&) { AtsCore::Dispose(); }},
    };
    test_support::LogCapture capture;
    size_t linesWhenCalled = 0;
    // Notes how many log lines exist at the moment a behaviour gets an event; that proves the
    // order of logging and acting.
    Journal::Current().Hook = [&](const std::string&, const std::string&) { linesWhenCalled = capture.Lines().size(); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line ? c.line : c.event ? c.event : "silent");
        capture.Clear();
        Journal::Current().Entries.clear();
        // No row expects 99, so an event that never reached the hook cannot pass with a count left
        // over from the row before.
        linesWhenCalled = 99;
        c.call(*this);
        if (c.line) {
            ASSERT_EQ(capture.Lines().size(), 1u + c.readerLines);
            EXPECT_EQ(capture.Lines()[0].first, LogLevelType::Information);
            EXPECT_EQ(capture.Lines()[0].second, c.line);
        } else {
            EXPECT_TRUE(capture.Lines().empty());
        }
        if (c.event) {
            EXPECT_EQ(Journal::Current().Of(c.event), std::vector<std::string>{"Plain"});
            EXPECT_EQ(linesWhenCalled, c.line ? 1u + c.readerLines : 0u);  // the line came first
        }
    }
}

TEST_F(CoreTest, AnErrorPutsTheModuleIntoTheFailSafeStateUntilTheNextLoad) {
    struct Case {
        const char* failingEvent;
        const char* exportName;
        bool loadFails;
    };
    // All rows run the same calls below; the row names the event that breaks and the export it
    // breaks in. The first handle move is SetReverser, so OnControlHandleMoved fails there and not
    // in SetPower.
    const Case cases[] = {
        {"Construct", "Load", true},
        {"Awake", "Load", true},
        {"OnActivate", "SetVehicleSpec", false},
        {"OnControlHandleMoved", "SetReverser", false},
        {"OnStart", "Initialize", false},
        {"OnBeaconDataReceived", "SetBeaconData", false},
        {"Update", "Elapse", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failingEvent);
        Journal::Reset();
        std::string failing = c.failingEvent;
        Journal::Current().Hook = [failing](const std::string& name, const std::string& event) {
            // Plain never throws, so its missing journal entry shows that the fault stopped the
            // round after Five.
            if (name == "Five" && event == failing) throw InvalidOperationError("Five: broken");
        };
        test_support::LogCapture capture;
        // Its emergency notch would be 5. Frames must return 9 instead, from the later Spec, even
        // where Load had already failed when Spec arrived.
        AtsCore::SetVehicleSpec(AtsVehicleSpec{4, 3, 1, 3, 1});  // an earlier vehicle, before any Load
#ifndef _WIN32
        testing::internal::CaptureStderr();
#endif
        AtsCore::Load(TwoBehaviours);
        AtsCore::SetVehicleSpec(Spec);
        AtsCore::SetReverser(-1);
        AtsCore::Initialize(0);
        AtsCore::SetPower(3);
        AtsCore::SetBeaconData({});
        AtsHandles first = Frame(0);
#ifndef _WIN32
        std::string reported = testing::internal::GetCapturedStderr();
        EXPECT_NE(reported.find(std::string("AtsCore: ") + c.exportName + ": Five: broken"), std::string::npos)
            << reported;
#endif
        EXPECT_TRUE(AtsCore::IsFailSafe());
        // One entry for the whole sequence: calls made after the fault log no further error.
        EXPECT_EQ(capture.Texts(LogLevelType::Error),
                  std::vector<std::string>{std::string("AtsCore: ") + c.exportName + ": Five: broken"});
        // The behaviour after the failing one never got the failing event.
        EXPECT_TRUE(Journal::Current().Of(c.failingEvent) == std::vector<std::string>{"Five"});
        // A failed Load leaves no environment behind; a later fault keeps it, so that Dispose can
        // still reach the behaviours.
        EXPECT_EQ(AtsSimulationEnvironment::Instance() == nullptr, c.loadFails);

        // Every frame: emergency brake of the latest SetVehicleSpec, no traction, the driver's reverser.
        AtsHandles expected{9, 0, -1, 0};
        EXPECT_EQ(Describe(first), Describe(expected));
        size_t entries = Journal::Current().Entries.size();
        AtsCore::SetPower(5);
        AtsCore::KeyDown(0);
        AtsCore::DoorClose();
        AtsCore::HornBlow(0);
        AtsCore::SetSignal(0);
        AtsCore::SetBeaconData({});
        AtsCore::Initialize(0);
        EXPECT_EQ(Describe(Frame(20)), Describe(expected));
        // The reverser is still followed while power orders are ignored, so the frame changes from
        // R-1 to R1.
        AtsCore::SetReverser(1);
        EXPECT_EQ(Describe(Frame(30)), Describe(AtsHandles{9, 0, 1, 0}));
        EXPECT_EQ(Journal::Current().Entries.size(), entries);   // nothing reached the behaviours
        AtsCore::SetVehicleSpec(AtsVehicleSpec{6, 4, 1, 5, 1});  // a new handle model: the reverser back to 0
        EXPECT_EQ(Describe(Frame(40)), Describe(AtsHandles{7, 0, 0, 0}));

        // Dispose still lets the behaviours release what they hold; the state stays until the next Load.
        AtsCore::Dispose();
        // After a failed Load the environment is already gone, so the two OnDestroy events are
        // expected for the later faults only.
        if (!c.loadFails) {
            EXPECT_EQ(Journal::Current().Of("OnDestroy").size(), 2u);
        }
        EXPECT_EQ(AtsSimulationEnvironment::Instance(), nullptr);
        EXPECT_TRUE(AtsCore::IsFailSafe());

        // With the hook in place the Load below would fail again in the Construct and Awake rows.
        Journal::Current().Hook = nullptr;
        AtsCore::Load(TwoBehaviours);
        EXPECT_FALSE(AtsCore::IsFailSafe());
        AtsCore::SetVehicleSpec(Spec);
        AtsCore::SetPower(2);
        EXPECT_EQ(Describe(Frame(60)), Describe(AtsHandles{0, 2, 0, 0}));
        AtsCore::Dispose();
    }
}

TEST_F(CoreTest, ErrorsOfEveryKindAreCaught) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        std::string message;
    };
    // The message is built from the export name and the text of the error; a thrown int carries no
    // text and gets a fixed one.
    const Case cases[] = {
        {"module error", [] { throw KeyNotFoundError("AtsBus: missing"); }, "AtsCore: Elapse: AtsBus: missing"},
        {"standard error", [] { throw std::out_of_range("vector"); }, "AtsCore: Elapse: vector"},
        {"not an exception", [] { throw 42; }, "AtsCore: Elapse: Unknown error."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Journal::Reset();
        Journal::Current().Hook = [&](const std::string&, const std::string& event) {
            if (event == "Update") c.raise();
        };
        test_support::LogCapture capture;
        AtsCore::Load(OneBehaviour);
        AtsCore::SetVehicleSpec(Spec);
        EXPECT_EQ(WithoutFaultReport([&] { return Frame(0); }).Brake, 9);
        EXPECT_EQ(capture.Texts(LogLevelType::Error), std::vector<std::string>{c.message});
        AtsCore::Dispose();
        Journal::Current().Hook = nullptr;
    }
}

TEST_F(CoreTest, AFrameWithoutArraysBecomesTheFailSafeStateInsteadOfACrash) {
    Journal::Current().Hook = [](const std::string&, const std::string& event) {
        // The write is what fails: the frame passes null for both arrays, so there is no element 0
        // to set.
        if (event == "Update") Environment().PanelOperations.Set(0, 1);
    };
    test_support::LogCapture capture;
    AtsCore::Load(OneBehaviour);
    AtsCore::SetVehicleSpec(Spec);
    AtsHandles handles = WithoutFaultReport([] { return AtsCore::Elapse(AtsVehicleState{}, nullptr, nullptr); });
    EXPECT_EQ(Describe(handles), Describe(AtsHandles{9, 0, 0, 0}));
    ASSERT_EQ(capture.Texts(LogLevelType::Error).size(), 1u);
    // rfind with position 0 finds the text at the very start or not at all, so the rest of the
    // message stays open.
    EXPECT_EQ(
        capture.Texts(LogLevelType::Error)[0].rfind("AtsCore: Elapse: Unmanaged array index is out of range: ", 0), 0u);
}

TEST_F(CoreTest, CallsOutsideTheCallingOrderNeverFail) {
    test_support::LogCapture capture;
    // Before any Load: events are ignored, frames get the emergency brake of the latest SetVehicleSpec.
    AtsCore::SetVehicleSpec(AtsVehicleSpec{4, 3, 1, 3, 1});
    AtsCore::Initialize(0);
    AtsCore::SetPower(3);
    AtsCore::KeyDown(0);
    AtsCore::KeyUp(99);
    AtsCore::HornBlow(0);
    AtsCore::DoorOpen();
    AtsCore::SetSignal(0);
    AtsCore::SetBeaconData({});
    EXPECT_EQ(Describe(Frame(0)), Describe(AtsHandles{5, 0, 0, 0}));
    AtsCore::Dispose();
    AtsCore::Dispose();

    // Loaded, but no vehicle yet: frames get the fail-safe record, handle moves are dropped.
    AtsCore::Load(OneBehaviour);
    AtsCore::Load(OneBehaviour);
    AtsCore::SetPower(3);
    // The vehicle set before Load still supplies the emergency notch 5, yet it does not count as
    // the loaded module's vehicle, so no Update is raised.
    EXPECT_EQ(Describe(Frame(0)), Describe(AtsHandles{5, 0, 0, 0}));
    EXPECT_TRUE(Journal::Current().Of("Update").empty());
    EXPECT_TRUE(Journal::Current().Of("OnControlHandleMoved").empty());
    AtsCore::SetVehicleSpec(Spec);
    // All zero: the power 3 moved before the vehicle was known is lost and not caught up later.
    EXPECT_EQ(Describe(Frame(20)), Describe(AtsHandles{}));

    // After Dispose: as before Load.
    AtsCore::Dispose();
    AtsCore::SetBrake(2);
    AtsCore::KeyDown(1);
    EXPECT_EQ(Describe(Frame(40)), Describe(AtsHandles{9, 0, 0, 0}));
    AtsCore::Dispose();

    EXPECT_FALSE(AtsCore::IsFailSafe());
    EXPECT_TRUE(capture.Texts(LogLevelType::Error).empty());
}

TEST_F(CoreTest, FailSafeFramesWriteWhatTheBehavioursNamedOnceTheyNamedIt) {
    struct Case {
        const char* name;
        const char* failingBehaviour;
        const char* failingEvent;
        bool written;  // the fault struck after Five named its elements
    };
    // Plain comes after Five, so when Plain breaks in Awake, Five has already named its elements,
    // and they must outlast the failed Load.
    const Case cases[] = {
        {"Load fails before any element is named", "Five", "Construct", false},
        {"Load fails after Five named its elements", "Plain", "Awake", true},
        {"a beacon fails", "Five", "OnBeaconDataReceived", true},
        {"a frame fails", "Five", "Update", true},
    };
    constexpr int32_t Host = 55;  // what the host's arrays hold
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Journal::Reset();
        Journal::Current().Hook = [c](const std::string& name, const std::string& event) {
            if (name == "Five" && event == "Awake") {
                Environment().FailSafeOutputs.SetPanel(3, 1);
                Environment().FailSafeOutputs.SetPanel(3, 2);  // the later value counts
                Environment().FailSafeOutputs.SetSound(255, -10000);
            }
            if (name == c.failingBehaviour && event == c.failingEvent) throw InvalidOperationError("broken");
        };
        test_support::LogCapture capture;
        WithoutFaultReport([&] {
            AtsCore::Load(TwoBehaviours);
            AtsCore::SetVehicleSpec(Spec);
            AtsCore::Initialize(0);
            AtsCore::SetBeaconData({});
            return Frame(0);
        });
        ASSERT_TRUE(AtsCore::IsFailSafe());
        for (int frame = 1; frame <= 2; ++frame) {
            // Both arrays are refilled each time, so the second pass shows that the values are
            // written every frame and not just once.
            panel.fill(Host);
            sound.fill(Host);
            Frame(20 * frame);
            std::array<int32_t, 256> expectedPanel, expectedSound;
            expectedPanel.fill(Host);
            expectedSound.fill(Host);
            if (c.written) {
                // Only panel 3, with the later value 2, and sound 255 may differ from the host's
                // 55; a frame that cleared the arrays would fail.
                expectedPanel[3] = 2;
                expectedSound[255] = -10000;
            }
            EXPECT_EQ(panel, expectedPanel);
            EXPECT_EQ(sound, expectedSound);
        }
        // A frame without arrays writes nothing and does not fail.
        EXPECT_EQ(AtsCore::Elapse(AtsVehicleState{}, nullptr, nullptr).Brake, 9);

        // After Dispose, as before Load, and after the next Load frames write nothing.
        AtsCore::Dispose();
        panel.fill(Host);
        Frame(100);
        EXPECT_EQ(panel[3], Host);
        Journal::Current().Hook = nullptr;
        // The hook is gone, so Five names nothing this time; a 2 in the panel would come from the
        // earlier Load.
        AtsCore::Load(TwoBehaviours);
        Frame(120);
        EXPECT_EQ(panel[3], Host);
        AtsCore::Dispose();
    }
}

TEST_F(CoreTest, FailSafeOutputsRefuseElementsOutsideTheHostArrays) {
    struct Case {
        bool sound;
        int32_t index;
    };
    // Indexes 0 to 255 are valid; the rows take the first one beyond each end, for both arrays.
    for (const Case& c : {Case{false, -1}, Case{false, 256}, Case{true, -1}, Case{true, 256}}) {
        SCOPED_TRACE(testing::Message() << (c.sound ? "sound " : "panel ") << c.index);
        // A fresh object for each row, so Empty shows that the refused call stored nothing.
        AtsFailSafeOutputs outputs;
        EXPECT_THROW(c.sound ? outputs.SetSound(c.index, 0) : outputs.SetPanel(c.index, 0), InvalidArgumentError);
        EXPECT_TRUE(outputs.Empty());
    }
}
