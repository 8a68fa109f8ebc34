/*
 * Drives the built modules through their exports and compares the handles each frame returns with
 * exact expected values. One test requires a load failure to name its path, and another makes
 * calls before Load, twice over and after Dispose. The remaining two follow driver moves through
 * the pass-through module and repeat whole sessions. State builds up inside a host, so most
 * expectations depend on the calls made before them, and reordering calls changes what later
 * frames should return.
 */
#include <climits>
#include <stdexcept>

#include "module_fixture.hpp"

using namespace module_test;

namespace {
// The two specs differ in their first value so that a frame shows which one is in force: the
// emergency brake is one above it, 9 for this spec and 5 for EarlierSpec.
constexpr AtsVehicleSpec Spec{8, 5, 2, 7, 6};
constexpr AtsVehicleSpec EarlierSpec{4, 3, 1, 3, 1};
}  // namespace

TEST(ModuleExports, AFileThatCannotBeLoadedIsNamedInTheError) {
    const std::string path = "no-such-directory/NoSuchModule.so";
    try {
        HostModule module(path);
        FAIL() << "loaded " << path;
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
    }
}

TEST(ModuleExports, CallsOutsideTheCallingOrderNeverFail) {
    for (const char* variable : ModuleVariables) {
        SCOPED_TRACE(variable);
        Host host(ModulePath(variable));
        HostModule& m = host.Module;

        // Before Load: only the version answers; frames get the emergency brake of the latest SetVehicleSpec
        // and the driver's reverser.
        EXPECT_EQ(m.GetPluginVersion(), 131072);
        m.SetVehicleSpec(EarlierSpec);
        m.Initialize(0);
        m.SetPower(3);
        m.SetBrake(2);
        m.SetReverser(1);
        // 0 and 15 are the ends of the key range; the others lie just outside it or at the limits
        // of the integer type, where an unchecked index would go astray.
        for (int32_t key : {0, 15, 16, -1, INT32_MIN, INT32_MAX}) {
            m.KeyDown(key);
            m.KeyUp(key);
        }
        m.HornBlow(5);
        m.DoorOpen();
        m.DoorClose();
        m.SetSignal(2);
        m.SetBeaconData(AtsBeaconData{0, 0, 100.0f, 0});
        EXPECT_EQ(Describe(host.Frame()), Describe(AtsHandles{5, 0, 1, 0}));
        // Null arrays must be accepted here, with the same handles as the frame before.
        EXPECT_EQ(Describe(m.Elapse(AtsVehicleState{}, nullptr, nullptr)), Describe(AtsHandles{5, 0, 1, 0}));
        m.Dispose();
        m.Dispose();

        // Loaded twice, no vehicle yet: handle moves are dropped, frames stay fail-safe.
        m.Load();
        m.Load();
        m.SetPower(3);
        m.SetReverser(-1);
        m.KeyDown(16);
        // The 5 still comes from EarlierSpec, set before Load, and the reverser follows the latest
        // move to -1 while power 3 does not appear.
        EXPECT_EQ(Describe(host.Frame()), Describe(AtsHandles{5, 0, -1, 0}));

        // A run: every record carries ConstantSpeed 0 and never more power than ordered.
        m.SetVehicleSpec(Spec);
        m.Initialize(0);
        m.SetReverser(1);
        m.SetPower(2);
        for (int i = 0; i < 50; ++i) {
            AtsHandles handles = host.Frame(i * 0.5);
            EXPECT_EQ(handles.ConstantSpeed, 0);
            EXPECT_LE(handles.Power, 2);
        }
        m.KeyDown(-5);
        m.KeyUp(99);
        EXPECT_EQ(host.Frame(25.0).ConstantSpeed, 0);

        // After Dispose: as before Load, and nothing of the run is left.
        m.Dispose();
        m.SetBrake(1);
        m.SetBeaconData({});
        // Brake 1 gives way to the emergency brake of Spec, 8 + 1 = 9; the reverser is still the 1
        // set during the run.
        EXPECT_EQ(Describe(host.Frame()), Describe(AtsHandles{9, 0, 1, 0}));
        m.Dispose();
        EXPECT_EQ(m.GetPluginVersion(), 0x00020000);
    }
}

TEST(ModuleExports, PassThroughReturnsTheDriversHandlesAndLeavesTheArrays) {
    Host host(ModulePath("SFATS_PASS_THROUGH_MODULE"));
    // Nonzero fills that differ per array make a cleared, written or swapped element visible in
    // the final loops.
    host.Panel.fill(7);
    host.Sound.fill(-7);
    HostModule& m = host.Module;
    m.Load();
    m.SetVehicleSpec(Spec);
    m.Initialize(1);
    EXPECT_EQ(Describe(host.Frame()), Describe(AtsHandles{}));

    struct Step {
        const char* name;
        void (HostModule::*move)(int32_t);
        int32_t position;
        AtsHandles expected;
    };
    // The steps are cumulative: each expected record keeps the positions of the earlier rows, so
    // brake 4 still shows power 3.
    const Step steps[] = {
        {"reverser forward", &HostModule::SetReverser, 1, {0, 0, 1, 0}},
        {"power 3", &HostModule::SetPower, 3, {0, 3, 1, 0}},
        {"brake 4", &HostModule::SetBrake, 4, {4, 3, 1, 0}},
        {"power off", &HostModule::SetPower, 0, {4, 0, 1, 0}},
        {"emergency brake", &HostModule::SetBrake, 9, {9, 0, 1, 0}},
        {"reverser back", &HostModule::SetReverser, -1, {9, 0, -1, 0}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        (m.*step.move)(step.position);
        EXPECT_EQ(Describe(host.Frame()), Describe(step.expected));
    }
    m.SetVehicleSpec(Spec);  // a new handle model: every position back to 0
    EXPECT_EQ(Describe(host.Frame()), Describe(AtsHandles{}));
    m.Dispose();

    for (int32_t value : host.Panel) EXPECT_EQ(value, 7);
    for (int32_t value : host.Sound) EXPECT_EQ(value, -7);
}

TEST(ModuleExports, ModulesLoadAgainAfterDispose) {
    for (const char* variable : ModuleVariables) {
        SCOPED_TRACE(variable);
        for (int round = 0; round < 3; ++round) {
            // The host is local to the round, so it is destroyed before the next round constructs
            // one from the same path.
            Host host(ModulePath(variable));
            host.Module.Load();
            host.Module.SetVehicleSpec(Spec);
            host.Module.Initialize(0);
            for (int i = 0; i < 10; ++i) EXPECT_EQ(host.Frame().ConstantSpeed, 0);
            host.Module.Dispose();
        }
    }
}
