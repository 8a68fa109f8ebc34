/*
 * Checks the feed by its effect, driving the whole module through AtsCore: a beacon raises a
 * warning, a key press tries to acknowledge it, and the emergency brake shows whether the lines
 * were live. AtsCore is called without an instance, so each case ends its Load with a Dispose
 * before the next begins.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "examples/behaviours/cab_lines_behaviour.hpp"
#include "protection/sf_ats.hpp"
#include "runtime/ats_core.hpp"
#include "support/temporary_folder.hpp"

namespace {
// The protection with and without the cab's feed, registered after it as in
// the example module: the priority, not the order, runs the feed first.
const AtsBehaviourClass WithCabLines[] = {AtsBehaviourClass::Of<SfAts>("SfAts"),
                                          AtsBehaviourClass::Of<CabLinesBehaviour>("CabLines")};
const AtsBehaviourClass ProtectionOnly[] = {AtsBehaviourClass::Of<SfAts>("SfAts")};

struct Session {
    std::vector<int32_t> Panel = std::vector<int32_t>(256);
    std::vector<int32_t> Sound = std::vector<int32_t>(256);
    int32_t Time = 1234;
    double Location = 87.3;

    // 0.61 m in 43 ms is about 51 km/h. Time and Location advance after the call, so the first
    // frame sees the starting values.
    AtsHandles Frame() {
        AtsVehicleState state{};
        state.Location = Location;
        state.Time = Time;
        AtsHandles handles = AtsCore::Elapse(state, Panel.data(), Sound.data());
        Time += 43;
        Location += 0.61;
        return handles;
    }
};

// A long-range beacon after the start-up, S held 1 s from 0.5 s after it;
// whether the emergency brake came 6 s after the beacon.
bool BrakesAfterAcknowledgedWarning(AtsBehaviourRegistry registry, const std::string& extraParameters, int reverser) {
    test_support::TemporaryFolder folder(test_support::TemporaryFolder::Use::ModuleDirectory);
    // The extra parameters come last, so a line such as LineA4 = 17 falls under [SfAts.dll].
    folder.Write("PluginParameters.txt", "[SfAts.dll]\nStStopPatternTablePath = table.txt\n" + extraParameters);
    folder.Write("table.txt", "0,0\n100,40\n");
    AtsCore::Load(registry);
    AtsCore::SetVehicleSpec(AtsVehicleSpec{8, 5, 1, 6, 4});
    AtsCore::SetReverser(reverser);
    AtsCore::Initialize(0);
    Session session;
    for (int i = 0; i < 60; ++i) session.Frame();  // past the 2 s start-up
    AtsCore::SetBeaconData(AtsBeaconData{0, 0, 0.0f, 0});
    bool braked = false;
    // At 43 ms a frame, S goes down after 516 ms and stays down for 23 frames (989 ms); the loop
    // spans 6020 ms.
    for (int i = 0; i < 140; ++i) {
        if (i == 12) AtsCore::KeyDown(0);
        if (i == 35) AtsCore::KeyUp(0);
        // Frame() stands left of || so that it still runs once braked is true. Notch 9 is one
        // above the 8 brake notches of the vehicle spec.
        braked = session.Frame().Brake == 9 || braked;
    }
    EXPECT_FALSE(AtsCore::IsFailSafe());
    AtsCore::Dispose();
    return braked;
}
}  // namespace

TEST(CabLinesBehaviour, FeedsTheLinesWhereTheProtectionReadsThem) {
    struct Case {
        const char* name;
        AtsBehaviourRegistry registry;
        std::string parameters;
        int reverser;
        bool braked;
    };
    // The third case differs from the first in the reverser alone, the fourth in the registry
    // alone.
    const std::vector<Case> cases = {
        {"lines fed: the warning is acknowledged", WithCabLines, "", 1, false},
        {"lines moved by the parameter file, and fed there", WithCabLines, "LineA4 = 17\nLineE4 = 18\n", -1, false},
        {"reverser in neutral: the lines are dead", WithCabLines, "", 0, true},
        {"no feed: the lines are dead", ProtectionOnly, "", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BrakesAfterAcknowledgedWarning(c.registry, c.parameters, c.reverser), c.braked);
    }
}
