#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "examples/behaviours/speed_smoother_behaviour.hpp"
#include "runtime/ats_core.hpp"
#include "base/ats_module.hpp"
#include "runtime/ats_simulation_environment.hpp"
#include "support/temporary_folder.hpp"

namespace {
const AtsBehaviourClass Registry[] = {AtsBehaviourClass::Of<SpeedSmootherBehaviour>("SpeedSmoother")};

// Runs the example through the host entry points, as the module would.
class SpeedSmootherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A module directory without a parameter file.
        AtsModule::SetModulePath(
            (std::filesystem::temp_directory_path() / "sfats_speed_smoother" / "SfAts.dll").string());
        AtsCore::Load(Registry);
        AtsCore::SetVehicleSpec(AtsVehicleSpec{8, 5, 1, 4, 10});
        AtsCore::Initialize(static_cast<int32_t>(AtsInitialHandlePosition::ServiceBrake));
        ASSERT_FALSE(AtsCore::IsFailSafe());
    }
    void TearDown() override {
        AtsCore::Dispose();
        AtsModule::SetModulePath(std::nullopt);
    }

    static AtsBus& Bus() { return AtsSimulationEnvironment::Instance()->Bus; }

    // One frame at time timeMs and location metres; returns the published speed.
    double Frame(int32_t timeMs, double location) {
        AtsVehicleState state{};
        state.Location = location;
        state.Time = timeMs;
        AtsCore::Elapse(state, _panel.data(), _sound.data());
        return Bus()[SpeedSmootherBehaviour::SmoothedSpeedKey].AsFp64();
    }

    // Frames of 100 ms at a steady 20 m/s (72 km/h); the published speeds.
    std::vector<double> Run(int frames) {
        std::vector<double> published;
        for (int i = 0; i < frames; ++i) published.push_back(Frame(100 * i, 2.0 * i));
        return published;
    }

    std::vector<int32_t> _panel = std::vector<int32_t>(256);
    std::vector<int32_t> _sound = std::vector<int32_t>(256);
};
}  // namespace

TEST_F(SpeedSmootherTest, DeclaresItsValuesAtLoad) {
    EXPECT_EQ(Bus()[SpeedSmootherBehaviour::TimeConstantKey].AsFp64(), SpeedSmootherBehaviour::DefaultTimeConstant);
    EXPECT_EQ(Bus()[SpeedSmootherBehaviour::SmoothedSpeedKey].AsFp64(), 0.0);
}

TEST_F(SpeedSmootherTest, SmoothedSpeedApproachesTheSpeedAtTheBusTimeConstant) {
    struct Case {
        const char* name;
        double timeConstant;
        double lowAfter3s, highAfter3s;  // published speed after 30 frames, km/h
    };
    // A first-order lag reaches 1 - exp(-t / Tp) of a step: 99.8 % after 3 s
    // at Tp = 0.5 s, 45 % at Tp = 5 s (a little less here, the rate being
    // integrated one frame late).
    const std::vector<Case> cases = {
        {"default", SpeedSmootherBehaviour::DefaultTimeConstant, 71.0, 72.0},
        {"slow, set through the bus", 5000.0, 25.0, 35.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Bus()[SpeedSmootherBehaviour::TimeConstantKey].SetAsFp64(c.timeConstant);
        std::vector<double> published = Run(31);
        EXPECT_EQ(published.front(), 0.0);  // the run starts from standstill
        for (size_t i = 1; i < published.size(); ++i) {
            EXPECT_GE(published[i], published[i - 1]) << "frame " << i;
            EXPECT_LE(published[i], 72.0 + 1e-3) << "frame " << i;
        }
        EXPECT_GE(published.back(), c.lowAfter3s);
        EXPECT_LE(published.back(), c.highAfter3s);
        EXPECT_FALSE(AtsCore::IsFailSafe());
    }
}

TEST_F(SpeedSmootherTest, NewRunStartsFromStandstill) {
    std::vector<double> published = Run(20);
    ASSERT_GT(published.back(), 50.0);
    AtsCore::Initialize(static_cast<int32_t>(AtsInitialHandlePosition::ServiceBrake));
    EXPECT_EQ(Bus()[SpeedSmootherBehaviour::SmoothedSpeedKey].AsFp64(), 0.0);
    EXPECT_EQ(Frame(5000, 500.0), 0.0);
}

// The optional key sets the bus value's default; a value that is not a number fails Load.
TEST(SpeedSmootherSettings, TheTimeConstantIsReadWithADefault) {
    struct Case {
        const char* Name;
        const char* Parameters;              // the section of the module's own file name
        std::optional<double> TimeConstant;  // none: Load fails
    };
    const Case cases[] = {
        {"not set", "[SfAts.dll]\n", SpeedSmootherBehaviour::DefaultTimeConstant},
        {"set", "[SfAts.dll]\nSpeedSmootherTimeConstant = 2500\n", 2500.0},
        {"letter case aside", "[sfats.DLL]\nspeedsmoothertimeconstant = 37.5\n", 37.5},
        {"empty", "[SfAts.dll]\nSpeedSmootherTimeConstant =\n", SpeedSmootherBehaviour::DefaultTimeConstant},
        {"another module's section", "[Other.dll]\nSpeedSmootherTimeConstant = 2500\n",
         SpeedSmootherBehaviour::DefaultTimeConstant},
        {"not a number", "[SfAts.dll]\nSpeedSmootherTimeConstant = fast\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        test_support::TemporaryFolder folder(test_support::TemporaryFolder::Use::ModuleDirectory);
        folder.Write("PluginParameters.txt", c.Parameters);
        AtsCore::Load(Registry);
        EXPECT_EQ(AtsCore::IsFailSafe(), !c.TimeConstant);
        if (c.TimeConstant) {
            EXPECT_EQ(AtsSimulationEnvironment::Instance()->Bus[SpeedSmootherBehaviour::TimeConstantKey].AsFp64(),
                      *c.TimeConstant);
        }
        AtsCore::Dispose();
    }
}
