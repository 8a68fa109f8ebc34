/*
 * Plays the host against AtsCore: tests load recording behaviours, give a vehicle spec, send
 * events and run frames, then read the outcome from the Journal, the environment and the returned
 * handles. The Journal's Hook runs a lambda in the middle of an event, which shows state that has
 * changed again once the call returns. Journal, hook and environment are shared by the whole
 * program, so the fixture clears them around each test. The usual order of calls is Load,
 * SetVehicleSpec, an optional Initialize, then Elapse through Frame.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>

#include "runtime/ats_core.hpp"
#include "platform/ats_error.hpp"
#include "runtime/ats_simulation_environment.hpp"
#include "runtime/recording_behaviours.hpp"

using namespace recording;
namespace E = AtsSimulationEnvironmentExtensions;

namespace {
// The tests below expect the emergency brake one position past the first number: 8 here gives 9,
// and the 4 of a later spec gives 5.
constexpr AtsVehicleSpec Spec{8, 5, 2, 7, 6};

class EnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override { Journal::Reset(); }
    // The order matters: Dispose raises OnDestroy, which would still run a hook, and the reset
    // comes last so that the events Dispose records do not reach the next test.
    void TearDown() override {
        Journal::Current().Hook = nullptr;  // it may refer to the test's locals
        AtsCore::Dispose();
        Journal::Reset();
    }
    // Stops short of Initialize, so OnStart has not run yet; tests that need the start of a run
    // call Initialize themselves.
    void LoadOne() {
        AtsCore::Load(OneBehaviour);
        AtsCore::SetVehicleSpec(Spec);
    }
    // Runs one frame on the fixture's own arrays. State fields other than time and location are
    // zero, and the result is what the host would get back as handle positions.
    AtsHandles Frame(int32_t time, double location = 0.0) {
        AtsVehicleState state{};
        state.Time = time;
        state.Location = location;
        return AtsCore::Elapse(state, panel.data(), sound.data());
    }
    std::array<int32_t, 256> panel{};
    std::array<int32_t, 256> sound{};
};

bool SameHandles(const AtsHandles& a, const AtsHandles& b) {
    return a.Brake == b.Brake && a.Power == b.Power && a.Reverser == b.Reverser && a.ConstantSpeed == b.ConstantSpeed;
}
}  // namespace

TEST_F(EnvironmentTest, BehavioursAreCalledInPriorityThenRegistryOrderForEveryEvent) {
    static constexpr AtsBehaviourClass registry[] = {
        AtsBehaviourClass::Of<Plain>("Plain"), AtsBehaviourClass::Of<Ten>("Ten"), AtsBehaviourClass::Of<Five>("Five"),
        AtsBehaviourClass::Of<OtherPlain>("OtherPlain"), AtsBehaviourClass::Of<InheritsFive>("InheritsFive")};
    // Differs from the registry on purpose of the check: Five stands third there but is called
    // first, while Plain stands first and is called fourth. Construct still follows the registry,
    // so the sorting takes effect only after the objects are built.
    const std::vector<std::string> order{"Five", "InheritsFive", "Ten", "Plain", "OtherPlain"};

    AtsCore::Load(registry);
    EXPECT_EQ(Journal::Current().Of("Construct"),
              (std::vector<std::string>{"Plain", "Ten", "Five", "OtherPlain", "InheritsFive"}));
    AtsCore::SetVehicleSpec(Spec);
    AtsCore::Initialize(0);
    AtsCore::DoorOpen();
    AtsCore::HornBlow(1);
    AtsCore::SetPower(2);
    AtsCore::SetSignal(3);
    AtsCore::SetBeaconData(AtsBeaconData{1, 2, 3.0f, 4});
    Frame(100);
    AtsCore::Dispose();

    // Load raises Awake, SetVehicleSpec OnActivate, Initialize OnStart and Dispose OnDestroy; the
    // calls between them raise the rest. Comparing whole lists also proves that each behaviour got
    // each event exactly once.
    for (const char* event :
         {"Awake", "OnActivate", "OnStart", "OnDoorStateChanged", "OnHornBlew", "OnControlHandleMoved",
          "OnSignalChanged", "OnBeaconDataReceived", "Update", "OnDestroy"}) {
        SCOPED_TRACE(event);
        EXPECT_EQ(Journal::Current().Of(event), order);
    }
}

TEST_F(EnvironmentTest, ConstructorsSeeTheNewEnvironmentAsInstance) {
    AtsSimulationEnvironment* seen = nullptr;
    // Must be set before Load, because the constructors run inside that call. If none ran, seen
    // would stay null and the assertion below would stop the test.
    Journal::Current().Hook = [&](const std::string&, const std::string& event) {
        if (event == "Construct") seen = AtsSimulationEnvironment::Instance();
    };
    AtsCore::Load(OneBehaviour);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen, AtsSimulationEnvironment::Instance());
}

TEST_F(EnvironmentTest, FrameRunsItsStepsInOrder) {
    LoadOne();
    AtsCore::SetReverser(1);
    AtsCore::SetPower(4);
    // This frame becomes the last snapshot of the next one. The key press and the door change come
    // after it, so the second frame is the first to meet them.
    Frame(1000, 100.0);
    AtsCore::KeyDown(static_cast<int32_t>(AtsKey::S));
    AtsCore::DoorClose();

    // Separate from the fixture's arrays that the first frame used: values arriving here prove
    // that the views are bound anew for the frame instead of keeping the earlier pointers.
    std::array<int32_t, 256> framePanel{};
    std::array<int32_t, 256> frameSound{};
    bool checked = false;
    Journal::Current().Hook = [&](const std::string&, const std::string& event) {
        if (event != "Update") return;
        auto& env = Environment();
        // Steps 1 and 2: both views bound to this frame's arrays with 256 elements.
        EXPECT_EQ(env.PanelOperations.Length(), 256);
        env.PanelOperations.Set(255, 7);
        env.SoundOperations.Set(0, 8);
        // Steps 3 to 6: the last snapshot is the previous current one, the door
        // state moved along, the derived speed follows the new location.
        EXPECT_EQ(env.LastStates().SimulationTime(), 1000);
        EXPECT_EQ(env.LastStates().DoorState(), DoorStateType::Close);
        EXPECT_EQ(env.CurrentStates().SimulationTime(), 1100);
        // 1 m in 100 ms is 10 m/s, or 36 km/h.
        EXPECT_FLOAT_EQ(env.CurrentStates().VelocityFromDeltaLocation(), 36.0f);
        // Step 7: operated positions are the ordered ones.
        EXPECT_EQ(env.ControlHandle()->TractionPosition(), 4);
        EXPECT_EQ(env.ControlHandle()->ReverserPosition(), 1);
        // Step 9 has not happened yet: the key is still a fresh press.
        EXPECT_TRUE(E::IsTriggeredKey(env, AtsKey::S));
        EXPECT_DOUBLE_EQ(env.DeltaTime(), 100.0);
        // Overrides the ordered position 4 for this frame, so the handles returned below must
        // carry 1.
        env.ControlHandle()->SetTractionPosition(1);
        checked = true;
    };
    AtsVehicleState state{};
    state.Time = 1100;
    state.Location = 101.0;
    AtsHandles handles = AtsCore::Elapse(state, framePanel.data(), frameSound.data());
    // The expectations in the hook count only if Update really ran; without this check a frame
    // that skipped it would pass.
    ASSERT_TRUE(checked);
    EXPECT_EQ(framePanel[255], 7);
    EXPECT_EQ(frameSound[0], 8);
    // The handles are brake, power, reverser and constant speed: the traction override 1 wins over
    // the ordered 4, while the reverser keeps its ordered 1.
    EXPECT_TRUE(SameHandles(handles, AtsHandles{0, 1, 1, 0}));
    // The end of the frame turns the fresh press into a held key: triggered ends, pressed stays.
    EXPECT_FALSE(E::IsTriggeredKey(Environment(), AtsKey::S));
    EXPECT_TRUE(E::IsPressedKey(Environment(), AtsKey::S));
}

TEST_F(EnvironmentTest, DeltaTimeIsClampedAndUsesWrappingSubtraction) {
    struct Case {
        const char* name;
        int32_t lastTime;
        int32_t currentTime;
        double maximum;
        double expected;
    };
    // The step is a wrapping 32-bit difference, raised to at least 1 and then cut to the maximum.
    // From INT32_MAX - 9 to INT32_MIN + 10 is 20 across the wrap. From INT32_MIN + 5 to INT32_MAX
    // - 4 wraps to -10, which becomes 1. With a maximum of 0.5 the cut comes last, so 20 ends as
    // 0.5 and not as 1.
    const Case cases[] = {
        {"ordinary step", 1000, 1020, 1000.0, 20.0},
        {"time went back", 5000, 4000, 1000.0, 1.0},
        {"equal times", 5000, 5000, 1000.0, 1.0},
        {"jump forward by 5000 ms", 1000, 6000, 1000.0, 1000.0},
        {"maximum below the lower bound wins", 1000, 1020, 0.5, 0.5},
        {"clock wraps past INT32_MAX", INT32_MAX - 9, INT32_MIN + 10, 1000.0, 20.0},
        {"far jump backwards wraps to a small step", INT32_MIN + 5, INT32_MAX - 4, 1000.0, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadOne();
        EXPECT_DOUBLE_EQ(Environment().DeltaTime(), 1.0);  // before the first frame
        Environment().MaximumDeltaTime = c.maximum;
        Frame(c.lastTime);
        double seen = 0.0;
        // Set only after the first frame, so seen holds the step between the two times and nothing
        // from the frame that merely supplies the last time.
        Journal::Current().Hook = [&](const std::string&, const std::string& event) {
            if (event == "Update") seen = Environment().DeltaTime();
        };
        Frame(c.currentTime);
        Journal::Current().Hook = nullptr;
        EXPECT_DOUBLE_EQ(seen, c.expected);
        EXPECT_DOUBLE_EQ(Environment().DeltaTime(), c.expected);  // stays between frames
        EXPECT_FLOAT_EQ(Environment().DeltaTimeF(), static_cast<float>(c.expected));
        // Each case needs a new environment: the check at the top of the loop expects a step of
        // 1.0, not the value left by the case before.
        AtsCore::Dispose();
    }
}

TEST_F(EnvironmentTest, FirstFrameOfARunHoldsTheSameRecordTwice) {
    LoadOne();
    Frame(1000, 100.0);
    Frame(1100, 101.0);
    ASSERT_FLOAT_EQ(Environment().CurrentStates().VelocityFromDeltaLocation(), 36.0f);
    AtsCore::Initialize(0);
    // Initialize cuts the link to the earlier frames, so this record serves as both last and
    // current. The step of 0 ms is raised to 1, and the speed stays at 36. Measured against the
    // frame at 1100, 799 m in 48900 ms would give about 58.8 instead.
    Frame(50000, 900.0);
    EXPECT_EQ(Environment().LastStates().SimulationTime(), 50000);
    EXPECT_EQ(Environment().LastStates().Location(), 900.0);
    EXPECT_DOUBLE_EQ(Environment().DeltaTime(), 1.0);
    EXPECT_FLOAT_EQ(Environment().CurrentStates().VelocityFromDeltaLocation(), 36.0f);  // kept
}

TEST_F(EnvironmentTest, DerivedSpeedFollowsTheChangeOfLocation) {
    struct Step {
        int32_t time;
        double location;
        float expected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Speed is metres per millisecond times 3600, with the sign of the movement. A step of zero or
    // less cannot give a speed, so the earlier value stays. The last case has 100 m in 5000 ms,
    // which is 72; a step cut to 1000 ms would give 360.
    const Case cases[] = {
        {"forward 1 m in 100 ms", {{1000, 100.0, 0.0f}, {1100, 101.0, 36.0f}}},
        {"backward 1 m in 100 ms", {{1000, 101.0, 0.0f}, {1100, 100.0, -36.0f}}},
        {"equal times keep the value", {{1000, 100.0, 0.0f}, {1100, 101.0, 36.0f}, {1100, 150.0, 36.0f}}},
        {"time going back keeps the value", {{1000, 100.0, 0.0f}, {1100, 101.0, 36.0f}, {900, 50.0, 36.0f}}},
        {"raw step, not the clamped one", {{1000, 0.0, 0.0f}, {6000, 100.0, 72.0f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoadOne();
        AtsCore::Initialize(0);  // the first frame then holds its record twice
        for (const auto& step : c.steps) {
            Frame(step.time, step.location);
            EXPECT_FLOAT_EQ(Environment().CurrentStates().VelocityFromDeltaLocation(), step.expected);
            EXPECT_FLOAT_EQ(Environment().CurrentStates().AbsoluteVelocityFromDeltaLocation(),
                            std::fabs(step.expected));
            // The derived speed does not move along to the last snapshot as the door state does:
            // it reads 0 here even in the frame after one with 36.
            EXPECT_EQ(Environment().LastStates().VelocityFromDeltaLocation(), 0.0f);
        }
        AtsCore::Dispose();
    }
}

TEST_F(EnvironmentTest, KeyEdgesAsBehavioursSeeThemInUpdate) {
    LoadOne();
    struct Seen {
        bool pressed, triggered, released;
    };
    std::vector<Seen> seen;
    Journal::Current().Hook = [&](const std::string&, const std::string& event) {
        if (event == "Update")
            seen.push_back({E::IsPressedKey(Environment(), AtsKey::A1), E::IsTriggeredKey(Environment(), AtsKey::A1),
                            E::IsReleasedKey(Environment(), AtsKey::A1)});
    };
    const int32_t a1 = static_cast<int32_t>(AtsKey::A1);
    // Edges come from comparing frames. KeyDown before frame 1 makes it pressed and triggered,
    // frames 2 and 3 are only pressed, KeyUp makes frame 4 released, and frame 5 shows nothing.
    Frame(0);
    AtsCore::KeyDown(a1);
    Frame(20);
    Frame(40);
    Frame(60);
    AtsCore::KeyUp(a1);
    Frame(80);
    Frame(100);
    AtsCore::KeyDown(a1);  // pressed and released between two frames
    // By the time frame 6 looks, the key is up as it was in frame 5, so this short press leaves no
    // edge; behaviours cannot see it through these queries.
    AtsCore::KeyUp(a1);
    Frame(120);

    const std::vector<Seen> expected{{false, false, false}, {true, true, false},  {true, false, false},
                                     {true, false, false},  {false, false, true}, {false, false, false},
                                     {false, false, false}};
    // Stops here on a wrong number of frames, as the loop indexes both lists with the same i.
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(seen[i].pressed, expected[i].pressed);
        EXPECT_EQ(seen[i].triggered, expected[i].triggered);
        EXPECT_EQ(seen[i].released, expected[i].released);
    }
}

TEST_F(EnvironmentTest, KeyNumbersOutsideTheSixteenKeysAreIgnored) {
    LoadOne();
    for (int32_t key : {-1, 16, 17, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(key);
        AtsCore::KeyDown(key);
        AtsCore::KeyUp(key);
    }
    Frame(0);
    // The host's key calls drop such numbers quietly, without putting the module into its
    // fail-safe state; only the query below raises an error.
    EXPECT_FALSE(AtsCore::IsFailSafe());
    for (int32_t key = 0; key < AtsKeyCount; ++key)
        EXPECT_FALSE(E::IsPressedKey(Environment(), static_cast<AtsKey>(key)));
    // A query with such a key is an error, not a read beyond the table.
    EXPECT_THROW(E::IsPressedKey(Environment(), static_cast<AtsKey>(16)), IndexOutOfRangeError);
}

TEST_F(EnvironmentTest, DoorStateReachesBehavioursAtOnceAndLastStatesAfterTheNextFrame) {
    LoadOne();
    Frame(0);
    AtsCore::DoorClose();
    EXPECT_EQ(Only().LastDoorState, DoorStateType::Close);
    EXPECT_EQ(Environment().CurrentStates().DoorState(), DoorStateType::Close);
    // The snapshots move only in Elapse, so between frames the last one still holds the state from
    // before DoorClose.
    EXPECT_EQ(Environment().LastStates().DoorState(), DoorStateType::NotInitialized);
    Frame(20);
    EXPECT_EQ(Environment().LastStates().DoorState(), DoorStateType::Close);
    AtsCore::DoorOpen();
    EXPECT_EQ(Only().LastDoorState, DoorStateType::Open);
    EXPECT_EQ(Environment().CurrentStates().DoorState(), DoorStateType::Open);
    EXPECT_EQ(Environment().LastStates().DoorState(), DoorStateType::Close);
}

TEST_F(EnvironmentTest, WasJustInitializedLastsFromInitializeToTheEndOfTheNextFrame) {
    LoadOne();
    std::vector<std::string> seen;
    // The flag is already up when OnStart runs and goes down only after the Update of the next
    // frame, so the beacon before Initialize and the one after Frame(0) both read false. The hook
    // is set after LoadOne, which keeps Awake and OnActivate out of the list.
    Journal::Current().Hook = [&](const std::string&, const std::string& event) {
        seen.push_back(event + "=" + (Environment().WasJustInitialized() ? "true" : "false"));
    };
    AtsCore::SetBeaconData({});
    AtsCore::Initialize(1);
    AtsCore::SetBeaconData({});
    AtsCore::SetSignal(2);
    Frame(0);
    AtsCore::SetBeaconData({});
    Frame(20);
    EXPECT_EQ(seen, (std::vector<std::string>{"OnBeaconDataReceived=false", "OnStart=true", "OnBeaconDataReceived=true",
                                              "OnSignalChanged=true", "Update=true", "OnBeaconDataReceived=false",
                                              "Update=false"}));
}

TEST_F(EnvironmentTest, HandleEventsReachBehavioursBeforeTheOrderedPosition) {
    LoadOne();
    // Starts at -1, so the expected 0 can come only from the hook and not from an event that never
    // ran.
    int32_t orderedSeen = -1;
    Journal::Current().Hook = [&](const std::string&, const std::string& event) {
        if (event == "OnControlHandleMoved") orderedSeen = Environment().ControlHandle()->OrderedBrakePosition();
    };
    AtsCore::SetBrake(3);
    EXPECT_EQ(orderedSeen, 0);
    EXPECT_EQ(Environment().ControlHandle()->OrderedBrakePosition(), 3);
    EXPECT_EQ(Environment().ControlHandle()->BrakePosition(), 0);  // operated only from the next frame
    // The frame copies the ordered brake 3 into the operated position, which is what the host gets
    // back.
    EXPECT_TRUE(SameHandles(Frame(0), AtsHandles{3, 0, 0, 0}));
}

TEST_F(EnvironmentTest, AnOverrideLastsOneFrame) {
    LoadOne();
    AtsCore::SetBrake(3);
    AtsCore::SetPower(2);
    AtsCore::SetReverser(-1);
    bool holdBrake = true;
    Journal::Current().Hook = [&](const std::string&, const std::string& event) {
        if (event == "Update" && holdBrake) {
            // The emergency brake of this spec is 9. Only the operated positions are overwritten;
            // the ordered 3 and 2 are kept.
            Environment().ControlHandle()->SetBrakePosition(Environment().ControlHandle()->EmergencyBrake());
            Environment().ControlHandle()->SetTractionPosition(0);
        }
    };
    EXPECT_TRUE(SameHandles(Frame(0), AtsHandles{9, 0, -1, 0}));
    holdBrake = false;
    // No behaviour has to undo its override: the frame starts again from the ordered positions, so
    // brake 3 and power 2 return by themselves. An override meant to last must be set in each
    // Update.
    EXPECT_TRUE(SameHandles(Frame(20), AtsHandles{3, 2, -1, 0}));
}

TEST_F(EnvironmentTest, ASecondVehicleSpecResetsThePositionsAndActivatesAgain) {
    LoadOne();
    AtsCore::SetPower(3);
    AtsCore::SetBrake(2);
    AtsCore::SetReverser(1);
    Frame(0);
    // Comes after a frame with positions other than zero, so both the ordered and the operated
    // ones have something to lose.
    AtsCore::SetVehicleSpec(AtsVehicleSpec{4, 3, 1, 3, 2});
    EXPECT_EQ(Journal::Current().Of("OnActivate").size(), 2u);
    const auto& handle = *Environment().ControlHandle();
    EXPECT_TRUE(SameHandles(handle.Ordered(), AtsHandles{}));
    EXPECT_TRUE(SameHandles(handle.Operation(), AtsHandles{}));
    EXPECT_EQ(handle.EmergencyBrake(), 5);
    // The orders given before the second spec do not come back with the next frame either.
    EXPECT_TRUE(SameHandles(Frame(20), AtsHandles{}));
}

TEST_F(EnvironmentTest, WithoutBehavioursEveryEventStillUpdatesTheState) {
    AtsCore::Load({});
    AtsCore::SetVehicleSpec(Spec);
    AtsCore::Initialize(0);
    AtsCore::SetPower(5);
    AtsCore::SetBrake(1);
    AtsCore::SetReverser(1);
    // Key number 3 is B1, as the query below shows.
    AtsCore::KeyDown(3);
    AtsCore::DoorClose();
    AtsCore::HornBlow(0);
    AtsCore::SetSignal(1);
    AtsCore::SetBeaconData({});
    EXPECT_TRUE(SameHandles(Frame(100, 5.0), AtsHandles{1, 5, 1, 0}));
    EXPECT_TRUE(Environment().Behaviours().empty());
    EXPECT_TRUE(E::IsPressedKey(Environment(), AtsKey::B1));
    EXPECT_EQ(Environment().CurrentStates().DoorState(), DoorStateType::Close);
    EXPECT_EQ(Environment().CurrentStates().Location(), 5.0);
}

TEST_F(EnvironmentTest, NumbersOutsideTheNamedSetsReachBehavioursUnchanged) {
    LoadOne();
    // Nothing is clamped or refused on the way, so a behaviour must expect numbers that no
    // enumerator has.
    AtsCore::Initialize(7);
    AtsCore::HornBlow(-3);
    EXPECT_EQ(Only().LastStart, 7);
    EXPECT_EQ(Only().LastHorn, -3);
}

TEST_F(EnvironmentTest, ASecondLoadReplacesTheEnvironmentWithoutOnDestroy) {
    LoadOne();
    // Loading again without Dispose builds and wakes new behaviours but tells the old ones
    // nothing, so clean-up placed only in OnDestroy is skipped here.
    AtsCore::Load(OneBehaviour);
    EXPECT_NE(AtsSimulationEnvironment::Instance(), nullptr);
    EXPECT_EQ(Journal::Current().Of("Construct").size(), 2u);
    EXPECT_EQ(Journal::Current().Of("Awake").size(), 2u);
    EXPECT_TRUE(Journal::Current().Of("OnDestroy").empty());
    // The handle exists only from SetVehicleSpec on, so code that runs earlier, such as Awake,
    // must expect null.
    EXPECT_EQ(Environment().ControlHandle(), nullptr);  // the new environment has no vehicle yet
}
