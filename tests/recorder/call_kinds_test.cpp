// The host's ordinals, written out here independently of ATS_HOST_INTERFACE: the
// call kinds of the recording and the modules' export tables (module_binary_*)
// are both made from that one list, so a row moved there shows up here.
#include <gtest/gtest.h>

#include <string_view>

#include "recording/recording_format.hpp"

namespace {
TEST(CallKinds, AreTheHostsOrdinalsFrom1To16AndEndIs0) {
    struct Case {
        uint8_t ordinal;
        std::string_view name;
    };
    const Case cases[] = {
        {0, "End"},        {1, "Load"},          {2, "Dispose"},   {3, "GetPluginVersion"}, {4, "SetVehicleSpec"},
        {5, "Initialize"}, {6, "Elapse"},        {7, "SetPower"},  {8, "SetBrake"},         {9, "SetReverser"},
        {10, "KeyDown"},   {11, "KeyUp"},        {12, "HornBlow"}, {13, "DoorOpen"},        {14, "DoorClose"},
        {15, "SetSignal"}, {16, "SetBeaconData"}};
    for (const Case& c : cases) EXPECT_EQ(recording::CallName(c.ordinal), c.name) << "ordinal " << int(c.ordinal);
    EXPECT_EQ(recording::LastCallKind, 16);
    EXPECT_EQ(recording::CallName(17), "");
    EXPECT_EQ(static_cast<uint8_t>(recording::CallKind::Elapse), 6);
}
}  // namespace
