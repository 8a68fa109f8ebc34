/*
 * Checks the handle model, which keeps two records of power, brake, reverser and constant speed:
 * what the driver orders and what is operated. An order changes the first record only, and Update
 * copies it over the second. Setters and ApplyEmergencyBrake change the operated record until the
 * next Update overwrites it. The emergency brake notch is derived from the brake notch count of
 * the vehicle.
 */
#include <gtest/gtest.h>

#include "runtime/ats_control_handle.hpp"

// The environment's own access to the handle model.
struct AtsControlHandleAccess {
    // Orders one handle as the environment would; nothing is operated until Update is called as
    // well.
    static void Order(AtsControlHandle& handle, int32_t position, ControlHandleType type) {
        handle.SetOrderedHandlePosition(position, type);
    }
    static void Update(AtsControlHandle& handle) { handle.Update(); }
};

TEST(AtsControlHandle, DerivedValuesFollowTheVehicleSpec) {
    // With 8 brake notches the emergency service brake is notch 8 and the emergency brake the one
    // above it, 9.
    AtsControlHandle handle(AtsVehicleSpec{8, 5, 2, 7, 6});
    EXPECT_EQ(handle.EmergencyServiceBrake(), 8);
    EXPECT_EQ(handle.EmergencyBrake(), 9);
    EXPECT_EQ(handle.MaximumTractionPosition(), 5);
    EXPECT_EQ(handle.ServiceBrakeCanConfirmAts(), 2);
    EXPECT_EQ(handle.MaximumServiceBrake(), 7);
}

TEST(AtsControlHandle, TheEmergencyBrakeSaturatesForDegenerateNotchCounts) {
    struct Case {
        int32_t brakeNotches, emergency;
    };
    // Notch counts are stored unchecked; the emergency brake never wraps and is at least notch 1.
    const Case cases[] = {{1, 2}, {0, 1}, {-1, 1}, {INT32_MIN, 1}, {INT32_MAX - 1, INT32_MAX}, {INT32_MAX, INT32_MAX}};
    // The notch is the count plus one, held between 1 and INT32_MAX: -1 would give 0 and is raised
    // to 1, while INT32_MAX has no successor and stays, where a plain signed addition would
    // overflow.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brakeNotches);
        AtsControlHandle handle(AtsVehicleSpec{c.brakeNotches, 5, 2, 7, 6});
        EXPECT_EQ(handle.EmergencyServiceBrake(), c.brakeNotches);
        EXPECT_EQ(handle.EmergencyBrake(), c.emergency);
    }
}

TEST(AtsControlHandle, BrakePredicatesReadTheOperatedPosition) {
    struct Case {
        int32_t brake;
        bool applied, service, emergencyService, emergency;
    };
    // With 8 notches, 1 to 8 count as service brake, 8 also as emergency service brake, and 9 as
    // emergency brake but not service brake. A negative position counts as released.
    const Case cases[] = {
        {0, false, false, false, false}, {1, true, true, false, false}, {7, true, true, false, false},
        {8, true, true, true, false},    {9, true, false, false, true}, {-1, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.brake);
        AtsControlHandle handle(AtsVehicleSpec{8, 5, 2, 7, 6});
        // The order stays at 0, so a predicate that read the ordered position would miss every
        // applied case.
        AtsControlHandleAccess::Order(handle, 0, ControlHandleType::Brake);
        handle.SetBrakePosition(c.brake);
        EXPECT_EQ(handle.IsAppliedBrake(), c.applied);
        EXPECT_EQ(handle.IsAppliedServiceBrake(), c.service);
        EXPECT_EQ(handle.IsAppliedEmergencyServiceBrake(), c.emergencyService);
        EXPECT_EQ(handle.IsAppliedEmergencyBrake(), c.emergency);
        EXPECT_EQ(handle.OrderedBrakePosition(), 0);
    }
}

TEST(AtsControlHandle, ReverserAndTractionPredicates) {
    struct Case {
        int32_t reverser;
        bool back, neutral, front;
    };
    for (const Case& c : {Case{-1, true, false, false}, Case{0, false, true, false}, Case{1, false, false, true}}) {
        SCOPED_TRACE(c.reverser);
        AtsControlHandle handle(AtsVehicleSpec{8, 5, 2, 7, 6});
        handle.SetReverserPosition(c.reverser);
        EXPECT_EQ(handle.IsPlacedOnReverserBack(), c.back);
        EXPECT_EQ(handle.IsPlacedOnReverserNeutral(), c.neutral);
        EXPECT_EQ(handle.IsPlacedOnReverserFront(), c.front);
    }
    AtsControlHandle handle(AtsVehicleSpec{8, 5, 2, 7, 6});
    EXPECT_FALSE(handle.IsAppliedTraction());
    handle.SetTractionPosition(1);
    EXPECT_TRUE(handle.IsAppliedTraction());
}

TEST(AtsControlHandle, OrderedPositionsReachTheOperationOnUpdateOnly) {
    AtsControlHandle handle(AtsVehicleSpec{8, 5, 2, 7, 6});
    AtsControlHandleAccess::Order(handle, 3, ControlHandleType::Power);
    AtsControlHandleAccess::Order(handle, 4, ControlHandleType::Brake);
    AtsControlHandleAccess::Order(handle, -1, ControlHandleType::Reverser);
    // The cast makes a type with no handle behind it; the order is dropped, so 99 must show up in
    // none of the four fields.
    AtsControlHandleAccess::Order(handle, 99, static_cast<ControlHandleType>(3));  // no such handle
    EXPECT_EQ(handle.Ordered().Power, 3);
    EXPECT_EQ(handle.Ordered().Brake, 4);
    EXPECT_EQ(handle.Ordered().Reverser, -1);
    EXPECT_EQ(handle.Ordered().ConstantSpeed, 0);
    EXPECT_EQ(handle.TractionPosition(), 0);

    AtsControlHandleAccess::Update(handle);
    // Overrides the brake for this round only: the next Update brings the ordered 4 back.
    handle.SetBrakePosition(9);  // one field changes, the others keep theirs
    EXPECT_EQ(handle.Operation().Power, 3);
    EXPECT_EQ(handle.Operation().Brake, 9);
    EXPECT_EQ(handle.Operation().Reverser, -1);
    EXPECT_EQ(handle.Operation().ConstantSpeed, 0);
    AtsControlHandleAccess::Update(handle);
    EXPECT_EQ(handle.BrakePosition(), 4);
}

TEST(AtsControlHandle, TheEmergencyBrakeSetsBrakeAndTractionAndKeepsTheRest) {
    // With this count the emergency notch saturates, so the brake must be set to INT32_MAX and not
    // to a wrapped negative number.
    AtsControlHandle handle(AtsVehicleSpec{INT32_MAX, 5, 2, 7, 6});
    AtsControlHandleAccess::Order(handle, 3, ControlHandleType::Power);
    AtsControlHandleAccess::Order(handle, 4, ControlHandleType::Brake);
    AtsControlHandleAccess::Order(handle, -1, ControlHandleType::Reverser);
    AtsControlHandleAccess::Update(handle);
    handle.ApplyEmergencyBrake();
    EXPECT_EQ(handle.Operation().Brake, INT32_MAX);
    EXPECT_EQ(handle.Operation().Power, 0);
    EXPECT_EQ(handle.Operation().Reverser, -1);
    EXPECT_EQ(handle.Operation().ConstantSpeed, 0);
    EXPECT_EQ(handle.Ordered().Brake, 4) << "the driver's order stays";
    EXPECT_EQ(handle.Ordered().Power, 3);
}
