// The stand-in host's script: the events and elements an author writes on the
// command line, and a drive of the built module with a cab that feeds line A4.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/test_support.hpp"
#include "host/host_module.hpp"
#include "tools/host/host_script.hpp"

namespace {
TEST(HostScript, EventsTakeKeysByNameOrNumberAndPanelWrites) {
    struct Case {
        const char* Text;
        int32_t Frame;
        const char* Name;
        std::vector<double> Arguments;
    };
    const Case cases[] = {
        {"170:keydown=S", 170, "keydown", {0}}, {"171:keyup=a1", 171, "keyup", {1}},
        {"5:keydown=B1", 5, "keydown", {3}},    {"5:keydown=L", 5, "keydown", {15}},
        {"5:keydown=3", 5, "keydown", {3}},     {"0:panel=242,1", 0, "panel", {242, 1}},
        {"9:panel=0,-7", 9, "panel", {0, -7}},  {"150:beacon=0,0,613.5,0", 150, "beacon", {0, 0, 613.5, 0}},
        {"2:dooropen", 2, "dooropen", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        HostEvent event = ParseHostEvent(c.Text);
        EXPECT_EQ(event.Frame, c.Frame);
        EXPECT_EQ(event.Name, c.Name);
        EXPECT_EQ(event.Arguments, c.Arguments);
    }
}

TEST(HostScript, BadEventsAndElementsNameWhatIsWrong) {
    struct Case {
        const char* Text;
        bool Show;  // --show rather than --event
        const char* Message;
    };
    const Case cases[] = {
        {"3:keydown=X9", false, "unknown key 'X9'; the keys: S 0, A1 1, A2 2, B1 3"},
        {"3:keyup=", false, "unknown key ''"},
        {"3:panel=256,1", false, "panel element 256 is not one from 0 to 255"},
        {"3:panel=-1,1", false, "panel element -1 is not one from 0 to 255"},
        {"3:panel=2.5,1", false, "panel element 2.5 is not one from 0 to 255"},
        {"3:panel=242", false, "wrong number of values"},
        {"3:panel=242,0.5", false, "a panel value is a whole number of 32 bits"},
        {"3:panel=242,3000000000", false, "a panel value is a whole number of 32 bits"},
        {"3:lamp=1", false, "unknown event"},
        {"panel=0,300", true, "panel element 300 is not a number from 0 to 255"},
        {"sound=x", true, "sound element x is not a number from 0 to 255"},
        {"lamps=0", true, "panel=E,E,... or sound=E,E,... expected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        try {
            if (c.Show)
                ParseShownElements(c.Text);
            else
                ParseHostEvent(c.Text);
            ADD_FAILURE() << "no error";
        } catch (const std::invalid_argument& error) {
            std::string message = error.what();
            EXPECT_NE(message.find(c.Text), std::string::npos) << message;
            EXPECT_NE(message.find(c.Message), std::string::npos) << message;
        }
    }
    std::vector<ShownElement> shown = ParseShownElements("sound=0,21");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[1].Sound);
    EXPECT_EQ(shown[1].Element, 21);
}

// A long-range beacon acknowledged with S while the cab keeps line A4 live
// gives no emergency brake; without the line the warning runs out and the
// module overrides the handles, until B1 with line E4 live resets it.
// An event that no frame would make is an error, not a drive without it.
TEST(HostScript, AnEventAfterTheLastFrameIsNamed) {
    HostScript script;
    script.Frames = 600;
    script.Events = {ParseHostEvent("0:reverser=1"), ParseHostEvent("599:keyup=S")};
    EXPECT_NO_THROW(CheckEventsWithinFrames(script));
    script.Events.push_back(ParseHostEvent("600:keyup=A1"));
    std::string message = test_support::MessageOf<std::invalid_argument>([&] { CheckEventsWithinFrames(script); });
    EXPECT_EQ(message,
              "The event keyup at frame 600 comes after the last frame, 599 (--frames 600 runs frames 0 to 599)");
}

TEST(HostScript, ACabThatFeedsLineA4AcknowledgesTheWarning) {
    std::string modulePath = test_support::EnvironmentValue("SFATS_MODULE");
    if (modulePath.empty()) GTEST_SKIP() << "SFATS_MODULE is not set";
    auto drive = [&](bool lineA4) {
        HostScript script;
        script.Frames = 700;
        script.PrintEvery = 1000;
        script.Show = ParseShownElements("panel=0,1,242");
        for (const char* event :
             {"0:reverser=1", "5:power=2", "150:beacon=0,0,600,0", "170:keydown=S", "178:keyup=S", "190:keydown=A1",
              "191:keyup=A1", "600:panel=241,1", "620:keydown=B1", "621:keyup=B1"})
            script.Events.push_back(ParseHostEvent(event));
        if (lineA4) script.Events.push_back(ParseHostEvent("100:panel=242,1"));
        HostModule module(modulePath);
        std::ostringstream out;
        RunHostScript(module, script, out);
        return out.str();
    };
    std::string acknowledged = drive(true);
    EXPECT_EQ(acknowledged.find("overrides"), std::string::npos) << acknowledged;
    EXPECT_NE(acknowledged.find("panel 0=1 1=0 242=1"), std::string::npos) << acknowledged;

    std::string missed = drive(false);
    // The 5 s of the warning run out 250 frames of 20 ms after the beacon.
    EXPECT_NE(missed.find("frame   400  the module overrides the driver's handles: P0 B9 R1 (driver P2 B0 R1)"),
              std::string::npos)
        << missed;
    EXPECT_NE(missed.find("frame   620  the module returns the driver's handles again: P2 B0 R1"), std::string::npos)
        << missed;
}
}  // namespace
