/*
 * Feeds an integrator, a first-order lag and a rate-limited follower with known inputs and
 * compares the outputs with values worked out by hand. The case tables build a fresh block per
 * case, set its parameters, then repeat set input, Calculate, read Y. Integrator and lag work with
 * values kept from the step before and read 0 until the first Calculate, while the follower uses
 * the current input and shows its initial output at once. Reset differs in the same way: it waits
 * for the next Calculate in the first two and acts at once in the follower. The last test checks
 * that the float accessors share the double values.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "signal_processing/ats_integrator.hpp"
#include "signal_processing/ats_operation_delay.hpp"
#include "signal_processing/ats_operation_rational_delay.hpp"

namespace {
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Exact comparison that also matches a NaN with a NaN.
void ExpectSame(double actual, double expected) {
    // NaN compares unequal to itself, so EXPECT_EQ would fail on a correct NaN result; such cases
    // test for NaN instead.
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << actual;
    else
        EXPECT_EQ(actual, expected);
}

// One row of a step table, used for both the integrator and the lag. The input is set before
// Calculate runs, yet both blocks use it a step later, so expectedY reflects the u of the row
// above.
struct Step {
    double u;  // input set before the step
    double deltaTime;
    double expectedY;  // output after the step
};
}  // namespace

// A step computes Y = Y + deltaTime x the input of the step before. In the first case this gives 5
// + 0.5 x 2 = 6, then 6 + 1 x 100 = 106, and the later zeros add nothing.
TEST(AtsIntegrator, StepsIntegrateThePreviousInput) {
    struct Case {
        const char* name;
        double initialY, initialLastU;
        bool isAbsolute;
        std::vector<Step> steps;
    };
    // In the absolute case the clamped value is what the next step starts from: 1 - 2 becomes 0,
    // then 0 + 3 = 3, then 3 - 10 becomes 0. Without storing the clamped value the second step
    // would give -1 + 3 = 2. A NaN has to pass the clamp unchanged.
    const std::vector<Case> cases = {
        {"first step integrates initialLastU",
         5.0,
         2.0,
         false,
         {{100.0, 0.5, 6.0}, {0.0, 1.0, 106.0}, {0.0, 1.0, 106.0}}},
        {"varying step sizes", 0.0, 0.0, false, {{2.0, 10.0, 0.0}, {-1.0, 3.0, 6.0}, {0.0, 2.0, 4.0}}},
        {"goes negative unless absolute", 1.0, -2.0, false, {{0.0, 1.0, -1.0}, {0.0, 1.0, -1.0}}},
        {"absolute clamps and restarts from zero",
         1.0,
         -2.0,
         true,
         {{3.0, 1.0, 0.0}, {-10.0, 1.0, 3.0}, {0.0, 1.0, 0.0}}},
        {"absolute keeps a NaN", NaN, 0.0, true, {{0.0, 1.0, NaN}}},
        {"absolute keeps zero", 0.0, 0.0, true, {{0.0, 1.0, 0.0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AtsIntegrator integrator(c.initialY, c.initialLastU);
        integrator.SetIsAbsolute(c.isAbsolute);
        // The initial value is not visible yet: even with initialY 5 the output reads 0 until
        // Calculate has run once.
        EXPECT_EQ(integrator.Y(), 0.0);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            integrator.SetU(c.steps[i].u);
            integrator.Calculate(c.steps[i].deltaTime);
            ExpectSame(integrator.Y(), c.steps[i].expectedY);
        }
    }
}

// Reset replaces the stored start value and previous input but leaves the visible output, the
// input and the absolute flag alone until Calculate runs.
TEST(AtsIntegrator, ResetTakesEffectAtTheNextStep) {
    AtsIntegrator integrator(0.0, 1.0);
    integrator.SetIsAbsolute(true);
    integrator.SetU(4.0);
    // Integrates the constructor's previous input: 0 + 1 x 1 = 1. The 4.0 set above stays pending.
    integrator.Calculate(1.0);
    ASSERT_EQ(integrator.Y(), 1.0);

    integrator.Reset(10.0, -1.0);
    EXPECT_EQ(integrator.Y(), 1.0);
    EXPECT_EQ(integrator.U(), 4.0);
    EXPECT_TRUE(integrator.IsAbsolute());
    integrator.Calculate(2.0);
    EXPECT_EQ(integrator.Y(), 8.0);  // 10 + 2 x (-1), not the pending 4.0
}

// The lag's feedback is late as well as its input: a step adds deltaTime / Tp x (u - y) with the
// difference formed one step earlier. In the worked sequence the third output is 11 + 0.1 x (20 -
// 10) = 12, not 11.9, and the fourth is 12 + 0.1 x (20 - 11) = 12.9.
TEST(AtsOperationDelay, Steps) {
    struct Case {
        const char* name;
        double initial, tp;
        bool isAbsolute;
        std::vector<Step> steps;
        // Above 0 the comparison allows this difference, which the worked sequence needs because
        // values such as 12.9 have no exact binary form.
        double tolerance;  // 0: exact
    };
    // Not const, because one more case joins below where the platform evaluates in double. With Tp
    // 0 the first step still gives the initial value; the second gives NaN, since the zero
    // difference meets an infinite reciprocal.
    std::vector<Case> cases = {
        {"worked sequence",
         10.0,
         1000.0,
         false,
         {{20.0, 100.0, 10.0},
          {20.0, 100.0, 11.0},
          {20.0, 100.0, 12.0},
          {20.0, 100.0, 12.9},
          {20.0, 100.0, 13.7},
          {20.0, 100.0, 14.41}},
         1e-9},
        {"first step lands on initial whatever the input", 10.0, 1000.0, false, {{1e6, 100.0, 10.0}}, 0.0},
        {"input is seen one step late",
         0.0,
         1000.0,
         false,
         {{0.0, 100.0, 0.0}, {50.0, 100.0, 0.0}, {50.0, 100.0, 5.0}},
         0.0},
        {"zero Tp gives no number, no error", 0.0, 0.0, false, {{0.0, 1.0, 0.0}, {0.0, 1.0, NaN}}, 0.0},
    };
    // 49 x (1 / 49) is 0.9999999999999999 in double precision, while 49 / 49
    // is 1.0. Where intermediates are kept in extended precision (x87) both
    // give 1.0, so the difference only shows with double evaluation.
    if (FLT_EVAL_METHOD == 0)
        cases.push_back({"multiplies by the reciprocal of Tp",
                         0.0,
                         49.0,
                         false,
                         {{49.0, 1.0, 0.0}, {49.0, 1.0, 49.0 * (1.0 / 49.0)}},
                         0.0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AtsOperationDelay lag(c.initial);
        lag.SetTp(c.tp);
        lag.SetIsAbsolute(c.isAbsolute);
        // As with the integrator, the constructor's initial value shows after the first Calculate
        // and not before.
        EXPECT_EQ(lag.Y(), 0.0);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i + 1));
            lag.SetU(c.steps[i].u);
            lag.Calculate(c.steps[i].deltaTime);
            if (c.tolerance > 0.0)
                EXPECT_NEAR(lag.Y(), c.steps[i].expectedY, c.tolerance);
            else
                ExpectSame(lag.Y(), c.steps[i].expectedY);
        }
    }
}

// Started at 10 with input -50, the signed lag gives 10, -10, -30, -43.3, -50 and then about
// -52.2, so it passes its target at the sixth step. The run of 50 steps leaves room for that.
TEST(AtsOperationDelay, AbsoluteOutputNeverNegative) {
    // With deltaTime / Tp = 1/3 the lag overshoots, so without the clamp it
    // passes below zero on its way to a negative input.
    for (bool isAbsolute : {false, true}) {
        SCOPED_TRACE(isAbsolute ? "absolute" : "signed");
        AtsOperationDelay lag(10.0);
        lag.SetTp(300.0);
        lag.SetIsAbsolute(isAbsolute);
        EXPECT_EQ(lag.IsAbsolute(), isAbsolute);
        lag.SetU(-50.0);
        double lowest = 10.0;
        for (int i = 0; i < 50; ++i) {
            lag.Calculate(100.0);
            lowest = std::min(lowest, lag.Y());
        }
        // The signed run has to go below -50, not merely below 0: that proves the overshoot,
        // without which the absolute run would test less.
        if (isAbsolute)
            EXPECT_GE(lowest, 0.0);
        else
            EXPECT_LT(lowest, -50.0);
    }
}

// The five steps give 0, 20, 40, 56 and 68, so the output before the reset is clearly different
// from the new initial value 30.
TEST(AtsOperationDelay, ResetRestartsFromInitial) {
    AtsOperationDelay lag(0.0);
    lag.SetTp(500.0);
    lag.SetIsAbsolute(true);
    lag.SetU(100.0);
    for (int i = 0; i < 5; ++i) lag.Calculate(100.0);
    const double before = lag.Y();
    ASSERT_GT(before, 0.0);

    lag.Reset(30.0);
    EXPECT_EQ(lag.Y(), before);
    EXPECT_EQ(lag.U(), 100.0);
    EXPECT_EQ(lag.Tp(), 500.0);
    EXPECT_TRUE(lag.IsAbsolute());
    // The first step after Reset lands on 30 whatever the input; the second moves by 0.2 x (100 -
    // 30) to 44. A difference left over from before the reset would show here.
    lag.Calculate(100.0);
    EXPECT_EQ(lag.Y(), 30.0);
    lag.Calculate(100.0);
    EXPECT_DOUBLE_EQ(lag.Y(), 30.0 + 100.0 * (100.0 - 30.0) / 500.0);
}

// A step moves the output by at most DeltaY x deltaTime / Tp toward the current input: 5 x 50 /
// 200 = 1.25. From 9.95 a step of 0.1 would reach 10.05, so the output stops at exactly 10. A NaN
// input leaves the output where it was.
TEST(AtsOperationRationalDelay, StepsTowardTheInputWithoutPassingIt) {
    struct Case {
        const char* name;
        double y, u, deltaY, tp, deltaTime, expected;
    };
    const std::vector<Case> cases = {
        {"rises by one step", 0.0, 10.0, 1.0, 1000.0, 100.0, 0.1},
        {"lands exactly on the input from below", 9.95, 10.0, 1.0, 1000.0, 100.0, 10.0},
        {"falls by one step", 10.0, 0.0, 1.0, 1000.0, 100.0, 9.9},
        {"lands exactly on the input from above", 0.05, 0.0, 1.0, 1000.0, 100.0, 0.0},
        {"input equal to output", 5.0, 5.0, 1.0, 1000.0, 100.0, 5.0},
        {"rate is DeltaY per Tp", 0.0, 100.0, 5.0, 200.0, 50.0, 1.25},
        {"input not a number", 3.0, NaN, 1.0, 1000.0, 100.0, 3.0},
        {"output not a number", NaN, 3.0, 1.0, 1000.0, 100.0, NaN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AtsOperationRationalDelay follower(c.y);
        follower.SetU(c.u);
        follower.SetDeltaY(c.deltaY);
        follower.SetTp(c.tp);
        follower.Calculate(c.deltaTime);
        ExpectSame(follower.Y(), c.expected);
        // With the input moved to the reached output, another step must not change it. This
        // catches a follower that swings around its target.
        if (!std::isnan(c.u)) {  // and it stays there
            follower.SetU(c.expected);
            follower.Calculate(c.deltaTime);
            ExpectSame(follower.Y(), c.expected);
        }
    }
}

// Unlike the other two blocks, the follower shows its start value and a reset value without a
// Calculate. The step between them gives 7 + 2 x 100 / 100 = 9.
TEST(AtsOperationRationalDelay, ConstructionAndResetSetTheOutput) {
    AtsOperationRationalDelay follower(7.0);
    EXPECT_EQ(follower.Y(), 7.0);
    EXPECT_EQ(follower.U(), 0.0);
    EXPECT_EQ(follower.Tp(), 1000.0);
    EXPECT_EQ(follower.DeltaY(), 1.0);

    follower.SetU(20.0);
    follower.SetTp(100.0);
    follower.SetDeltaY(2.0);
    follower.Calculate(100.0);
    ASSERT_EQ(follower.Y(), 9.0);
    follower.Reset(-4.0);
    EXPECT_EQ(follower.Y(), -4.0);
    EXPECT_EQ(follower.U(), 20.0);
    EXPECT_EQ(follower.Tp(), 100.0);
    EXPECT_EQ(follower.DeltaY(), 2.0);
}

TEST(SignalProcessing, SinglePrecisionViews) {
    // Each pair: write through one view, read through both.
    struct View {
        const char* name;
        std::function<void(double)> setDouble;
        std::function<void(float)> setFloat;
        std::function<double()> getDouble;
        std::function<float()> getFloat;
    };
    // The lambdas below capture these three blocks by reference, so the blocks must outlive the
    // views, and what the loop sets stays in them for the checks after it.
    AtsIntegrator integrator(0.0, 0.0);
    AtsOperationDelay lag(0.0);
    AtsOperationRationalDelay follower(0.0);
    const std::vector<View> views = {
        {"integrator U", [&](double v) { integrator.SetU(v); }, [&](float v) { integrator.SetUF(v); },
         [&] { return integrator.U(); }, [&] { return integrator.UF(); }},
        {"lag U", [&](double v) { lag.SetU(v); }, [&](float v) { lag.SetUF(v); }, [&] { return lag.U(); },
         [&] { return lag.UF(); }},
        {"lag Tp", [&](double v) { lag.SetTp(v); }, [&](float v) { lag.SetTpF(v); }, [&] { return lag.Tp(); },
         [&] { return lag.TpF(); }},
        {"follower U", [&](double v) { follower.SetU(v); }, [&](float v) { follower.SetUF(v); },
         [&] { return follower.U(); }, [&] { return follower.UF(); }},
        {"follower Tp", [&](double v) { follower.SetTp(v); }, [&](float v) { follower.SetTpF(v); },
         [&] { return follower.Tp(); }, [&] { return follower.TpF(); }},
        {"follower DeltaY", [&](double v) { follower.SetDeltaY(v); }, [&](float v) { follower.SetDeltaYF(v); },
         [&] { return follower.DeltaY(); }, [&] { return follower.DeltaYF(); }},
    };
    for (const auto& view : views) {
        SCOPED_TRACE(view.name);
        // 0.1f widened to double is not 0.1, so the first check shows that the float is stored
        // widened. The double written next must come back exactly, which would fail if the value
        // were kept in single precision.
        view.setFloat(0.1f);
        EXPECT_EQ(view.getDouble(), static_cast<double>(0.1f));
        view.setDouble(0.1);
        EXPECT_EQ(view.getDouble(), 0.1);
        EXPECT_EQ(view.getFloat(), 0.1f);
    }

    // Output views round the double output.
    integrator.Reset(0.1, 0.0);
    // Integrator and lag need one step before their reset value appears. The integrator adds 1 x
    // 0, and the lag's first step ignores the Tp of 0.1 that the loop left behind.
    integrator.Calculate(1.0);
    EXPECT_EQ(integrator.YF(), 0.1f);
    lag.Reset(0.1);
    lag.Calculate(1.0);
    EXPECT_EQ(lag.YF(), 0.1f);
    follower.Reset(0.1);
    EXPECT_EQ(follower.YF(), 0.1f);
}
