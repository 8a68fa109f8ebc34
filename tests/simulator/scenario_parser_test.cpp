/*
 * Feeds scenario text to the parser and compares what comes back: settings, line and driver items
 * in trigger order, expectations, the elements to watch, or the message of the ScenarioError when
 * the text is wrong. Several tests put their own lines behind or into the shared Vehicle text, so
 * the line numbers they expect depend on its length. The text is handed over directly together
 * with a file name; loading from a path is tried only for a file that does not exist.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "support/temporary_folder.hpp"
#include "tools/simulator/scenario_parser.hpp"

using namespace simulator;

namespace {
const std::string Vehicle =
    "[vehicle]\nbrake notches = 8\npower notches = 5\n"
    "[train]\nacceleration = 1, 2, 3, 4, 5\ndeceleration = 1,2,3,4,5,6,7,8\nemergency deceleration = 4.5\n";

// The file need not exist: its name heads the error messages, and its folder is where relative
// paths such as '../bin/SfAts.so' start.
Scenario Parse(const std::string& text) { return ParseScenario(text, "dir/test.scenario"); }
}  // namespace

TEST(ScenarioParser, ReadsEverySection) {
    Scenario s = Parse(
        "# A title line\n# and its second line\n\n"
        "[vehicle]\nbrake notches = 8\npower notches = 5\n"
        "ats notch = 2   # trailing comment\nb67 notch = 6\ncars = 4\n"
        "[train]\nacceleration = 1, 2, 3, 4, 5\ndeceleration = 1,2,3,4,5,6,7,8\n"
        "emergency deceleration = 4.5\nresistance = 0.1\ngradient = -5\nstart location = 100 m\nstart speed = 36km/h\n"
        "[line]\n"
        "at 480 m beacon type=0 signal=1 distance=300 optional=45\n"
        "at 200m beacon kind=speedlimitbysignal distance = 250\n"
        "at 600 m gradient 10\n"
        "at 5 s signal 3\n"
        "[driver]\n"
        "at 0 s reverser forward\nat 1 s power 4\nat 350 m power 0\nat 12.5 s brake emergency\n"
        "at 13 s brake release\nat 2 s press S\nat 3 s release s\nat 4 s tap A1\n"
        "at 5 s hold B1 for 1500 ms\nat 6 s horn music\nat 7 s doors open\nat 8 s door close\n"
        "[panel]\nA4 element = 100\nat 0 s A4 = on\nat 1 s E4 off\nat 2 s element 7 = -3\n"
        "[run]\nstep = 20 ms\nend = 90 s\nend = 1200 m\ninitial handles = emergency brake\n"
        "module = ../bin/SfAts.so\n"
        "[expect]\n"
        "by 12 s the emergency brake is on\n"
        "the train stops before 480 m\n"
        "the red lamp is off at the end\n"
        "at 30 m: speed is at least 20 km/h\n"
        "from 1 s to 2 s bell is off\n"
        "never: brake is emergency\n"
        "train stops between 400 m and 480 m\n"
        "always power is below 5\n");
    // The comment lines at the head make the title, joined by a space and without their signs; the
    // comment after 'ats notch = 2' adds nothing to it.
    EXPECT_EQ(s.Title, "A title line and its second line");
    EXPECT_EQ(s.Vehicle.BrakeNotches, 8);
    EXPECT_EQ(s.Vehicle.AtsNotch, 2);
    EXPECT_EQ(s.Vehicle.Cars, 4);
    EXPECT_EQ(s.Train.Deceleration.size(), 8u);
    EXPECT_DOUBLE_EQ(s.Train.Gradient, -5);
    EXPECT_DOUBLE_EQ(s.Train.StartLocation, 100);
    EXPECT_DOUBLE_EQ(s.Train.StartSpeed, 36);

    // Line items are kept in trigger order: times first, then locations ascending.
    ASSERT_EQ(s.Line.size(), 4u);
    // Written as 480 m, 200 m, 600 m and 5 s, the items come back as 5 s, 200 m, 480 m and 600 m,
    // so index 1 is the beacon given by kind. Its lower-case kind returns as SpeedLimitBySignal.
    EXPECT_TRUE(std::holds_alternative<SignalAction>(s.Line[0].What));
    const auto& byKind = std::get<BeaconAction>(s.Line[1].What);
    EXPECT_EQ(byKind.Kind, "SpeedLimitBySignal");
    EXPECT_FLOAT_EQ(byKind.Data.Distance, 250);
    const auto& byType = std::get<BeaconAction>(s.Line[2].What);
    EXPECT_FALSE(byType.Kind);
    EXPECT_EQ(byType.Data.Signal, 1);
    EXPECT_EQ(byType.Data.Optional, 45);
    EXPECT_EQ(s.Line[2].Source.Line, 19);

    // Of the 12 items only 'at 350 m power 0' waits for a place, so it moves behind the eleven
    // timed ones, and the items of 5 s and 12.5 s have the indexes 5 and 9. The word emergency
    // becomes one more than the 8 brake notches.
    ASSERT_EQ(s.Driver.size(), 12u);
    auto brake = std::get<HandleAction>(s.Driver[9].What);  // 12.5 s
    EXPECT_EQ(brake.Position, 9);                           // the emergency position
    auto hold = std::get<KeyAction>(s.Driver[5].What);      // 5 s
    EXPECT_EQ(hold.Type, KeyAction::Kind::Hold);
    EXPECT_EQ(hold.Key, 3);
    EXPECT_DOUBLE_EQ(hold.HoldSeconds, 1.5);
    EXPECT_EQ(s.Driver.back().At.Type, Trigger::Kind::Location);

    // 'A4 element = 100' is a setting and makes no item, so Panel[0] is 'A4 = on' at 0 s. E4 is
    // switched without having been given an element, which leaves its number empty.
    EXPECT_EQ(s.LineA4Element, 100);
    EXPECT_FALSE(s.LineE4Element);
    EXPECT_EQ(std::get<PanelAction>(s.Panel[0].What).Which, PanelAction::Target::LineA4);
    EXPECT_EQ(std::get<PanelAction>(s.Panel[2].What).Value, -3);

    EXPECT_EQ(s.StepMs, 20);
    // The end may be given once as a time and once as a location. The two land in separate fields,
    // so the second line is not refused as a repeated setting, as a second 'cars' is.
    EXPECT_DOUBLE_EQ(s.EndTime, 90);
    EXPECT_EQ(s.EndLocation, 1200);
    EXPECT_EQ(s.InitialHandlePosition, 1);
    ASSERT_TRUE(s.Module);
    EXPECT_EQ(s.Module->filename(), "SfAts.so");
    EXPECT_EQ(s.Module->parent_path().filename(), "bin");

    using When = Expectation::When;
    // Expectations stay in the order written, unlike line and driver items. 'the emergency brake
    // is on' and 'brake is emergency' are two spellings of one subject, so indexes 0 and 5 agree
    // on it.
    ASSERT_EQ(s.Expectations.size(), 8u);
    EXPECT_EQ(s.Expectations[0].Kind, When::ByTime);
    EXPECT_EQ(s.Expectations[0].Check->What, Condition::Subject::EmergencyBrake);
    EXPECT_EQ(s.Expectations[1].Kind, When::StopsBefore);
    EXPECT_DOUBLE_EQ(s.Expectations[1].Location, 480);
    EXPECT_EQ(s.Expectations[2].Kind, When::AtEnd);
    EXPECT_FALSE(s.Expectations[2].Check->On);
    EXPECT_EQ(s.Expectations[3].Kind, When::AtLocation);
    EXPECT_EQ(s.Expectations[3].Check->Op, Condition::Compare::AtLeast);
    EXPECT_EQ(s.Expectations[4].Kind, When::During);
    EXPECT_EQ(s.Expectations[5].Check->What, Condition::Subject::EmergencyBrake);
    EXPECT_EQ(s.Expectations[6].Kind, When::StopsBetween);
    EXPECT_EQ(s.Expectations[7].Check->Op, Condition::Compare::Below);
}

TEST(ScenarioParser, ErrorsNameTheFileTheLineAndWhatWasExpected) {
    struct Case {
        const char* name;
        std::string text;
        // Searched for anywhere in the message, so ':11:' is enough where the file name is not the
        // point.
        std::string where;    // file and line at the start of the message
        std::string message;  // part of the message
    };
    const std::string run = "[run]\nend = 10 s\n";
    const std::vector<Case> cases = {
        {"unknown section", Vehicle + "[vehicel]\n", "dir/test.scenario:8:", "unknown section 'vehicel'"},
        {"a sweep run as a scenario", Vehicle + "[sweep]\n", "dir/test.scenario:8:",
         "unknown section 'sweep' in a scenario; a sweep file runs with sfats-sim sweep"},
        {"setting before any section", "brake notches = 8\n", "dir/test.scenario:1:", "expected a section header"},
        {"unknown setting", "[vehicle]\nbrake notchs = 8\n",
         ":2:", "unknown setting 'brake notchs' in [vehicle]; expected one of"},
        {"repeated setting", "[vehicle]\ncars = 1\ncars = 2\n", ":3:", "appears a second time (first at line 2)"},
        {"number expected", "[vehicle]\ncars = many\n", ":2:", "expected a whole number for 'cars', found 'many'"},
        {"too few accelerations",
         "[vehicle]\nbrake notches = 1\npower notches = 3\n[train]\nacceleration = 1, 2\n"
         "deceleration = 1\nemergency deceleration = 2\n" +
             run,
         ":5:", "expected 3 accelerations (one per power notch of [vehicle]), found 2"},
        {"missing end", Vehicle, "dir/test.scenario:", "[run] needs 'end = <time>'"},
        {"time without unit", Vehicle + run + "[driver]\nat 12 power 1\n",
         ":11:", "expected a unit (s or ms or m) after '12'"},
        {"missing at", Vehicle + run + "[driver]\npower 1\n", ":11:", "expected 'at' and a time or a location"},
        {"unknown action", Vehicle + run + "[driver]\nat 1 s jump\n", ":11:", "expected a driver action: power, brake"},
        {"unknown key", Vehicle + run + "[driver]\nat 1 s press X\n", ":11:", "expected a key (S, A1"},
        {"power beyond the vehicle", Vehicle + run + "[driver]\nat 1 s power 6\n",
         ":11:", "the vehicle has 5 power notches"},
        {"brake beyond emergency", Vehicle + run + "[driver]\nat 1 s brake 10\n", ":11:", "emergency position 9"},
        {"beacon by time", Vehicle + run + "[line]\nat 3 s beacon type=0\n",
         ":11:", "beacons and gradients are placed by location"},
        {"beacon field", Vehicle + run + "[line]\nat 3 m beacon typ=0\n",
         ":11:", "expected a beacon field: type=, kind="},
        {"beacon kind", Vehicle + run + "[line]\nat 3 m beacon kind=Lonk\n",
         ":11:", "unknown beacon kind 'Lonk'; expected one of: Long, Short"},
        {"beacon without type", Vehicle + run + "[line]\nat 3 m beacon signal=0\n",
         ":11:", "needs type=<host number> or kind="},
        {"beacon with both", Vehicle + run + "[line]\nat 3 m beacon type=0 kind=Long\n",
         ":11:", "either type= or kind=, not both"},
        {"expectation", Vehicle + run + "[expect]\nsoon the bell is on\n",
         ":11:", "expected an expectation: 'at <time|location>'"},
        {"condition", Vehicle + run + "[expect]\nat end the horn is on\n", ":11:", "expected what to check"},
        {"span backwards", Vehicle + run + "[expect]\nbetween 5 s and 2 s the bell is on\n",
         ":11:", "the span must not end before it begins"},
        {"span without end", Vehicle + run + "[expect]\nbetween 5 s the bell is on\n",
         ":11:", "expected 'and' and where the span ends"},
        {"on or off", Vehicle + run + "[expect]\nat end bell is loud\n",
         ":11:", "expected 'on' or 'off', found 'loud'"},
        {"step", Vehicle + "[run]\nend = 10 s\nstep = 0.5 ms\n", ":10:", "whole number of milliseconds"},
        {"panel element", Vehicle + run + "[panel]\nat 1 s element 300 = 1\n",
         ":11:", "a panel element number is from 0 to 255"},
        {"element expectation", Vehicle + run + "[expect]\nat end sound element 256 is on\n",
         ":11:", "element number is from 0 to 255"},
        {"element without number", Vehicle + run + "[expect]\nat end panel 3 is on\n",
         ":11:", "'element' after 'panel'"},
        {"trailing words", Vehicle + run + "[driver]\nat 1 s power 1 please\n",
         ":11:", "expected the end of the line, found 'please'"},
        {"label twice", Vehicle + run + "[line]\nsignal: at 3 m signal 1\n[driver]\nsignal: at 1 s power 1\n",
         ":13:", "the label 'signal' is given a second time (first at line 11)"},
        {"label alone", Vehicle + run + "[line]\nsignal:\n", ":11:", "expected an item after the label 'signal'"},
        {"deceleration factor", Vehicle + "deceleration factor = 0\n" + run, ":8:", "must be more than 0"},
        {"acknowledge", Vehicle + run + "[driver]\nacknowledge = soon\n", ":11:", "or 'never', found 'soon'"},
        {"driver setting", Vehicle + run + "[driver]\nreaction = 2 s\n",
         ":11:", "unknown setting 'reaction' in [driver]; expected one of: acknowledge"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Parse(c.text);
            // Reached only when nothing was thrown. It records the failure without leaving the
            // test, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const ScenarioError& error) {
            std::string message = error.what();
            EXPECT_NE(message.find(c.where), std::string::npos) << message;
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
        }
    }
}

// The messages that list the choices at a point of a line are made from the
// grammar's entries: each names every choice, in order, in full.
TEST(ScenarioParser, MessagesListEveryChoiceInOrder) {
    struct Case {
        const char* name;
        std::string section;  // "[expect]\n" and so on: the line follows its header
        std::string line;
        std::string message;  // the whole message after "dir/test.scenario:<line>: "
    };
    // The whole message is compared, so a setting, action or subject added to the grammar must be
    // added here too, at its place in the order. What is listed depends on how far the line was
    // understood: 'the train halts' gets the three movement forms, 'train stops at 3 m' only the
    // words that may follow 'stops'.
    const std::vector<Case> cases = {
        {"sections", "", "[vehicel]",
         "unknown section 'vehicel'; expected [vehicle], [train], [line], [driver], [panel], [run] or [expect]"},
        {"vehicle settings", "[vehicle]\n", "notches = 3",
         "unknown setting 'notches' in [vehicle]; expected one of: brake notches, power notches, ats notch, "
         "b67 notch, cars"},
        {"train settings", "[train]\n", "speed = 3 km/h",
         "unknown setting 'speed' in [train]; expected one of: acceleration, deceleration, emergency deceleration, "
         "resistance, deceleration factor, gradient, start location, start speed"},
        {"run settings", "[run]\n", "stop = 3 s",
         "unknown setting 'stop' in [run]; expected one of: step, end, initial handles, module, configuration"},
        {"panel settings", "[panel]\n", "B4 element = 3",
         "expected 'at <time> A4 = on' or a setting 'A4 element = 242' / 'E4 element = 241'"},
        {"line items", "[line]\n", "at 3 m balise", "expected 'beacon', 'signal' or 'gradient', found 'balise'"},
        {"driver actions", "[driver]\n", "at 1 s jump",
         "expected a driver action: power, brake, reverser, press, release, tap, hold, horn or doors, found 'jump'"},
        {"doors by either name", "[driver]\n", "at 1 s door ajar",
         "expected 'open' or 'close' after 'doors', found 'ajar'"},
        {"expectation forms", "[expect]\n", "soon bell is on",
         "expected an expectation: 'at <time|location>', 'by <time|location>', 'between <time|location> and "
         "<time|location>', 'after <time|location>', 'from <time> to <time>', 'at end', 'always', 'never', or "
         "'train stops before|between …' / 'train passes …', found 'soon'"},
        {"at a time or at the end", "[expect]\n", "at soon bell is on",
         "expected a time such as '12 s', a location such as '480 m' or 'end', found 'soon'"},
        {"by a time, not by the end", "[expect]\n", "by end bell is on",
         "expected a time such as '12 s', a location such as '480 m', found 'end'"},
        {"movement forms", "[expect]\n", "the train halts",
         "expected 'stops before', 'stops between' or 'passes', found 'halts'"},
        {"a movement form begun", "[expect]\n", "train stops at 3 m",
         "expected 'before' or 'between' after 'stops', found 'at'"},
        {"subjects", "[expect]\n", "at end the horn is on",
         "expected what to check: emergency brake, white lamp, red lamp, bell, chime, train, speed, power, brake, "
         "panel element <n> or sound element <n>, found 'horn'"},
        {"a subject begun", "[expect]\n", "always: white bulb is off", "expected 'lamp' after 'white', found 'bulb'"},
        {"a subject begun at the end of the line", "[expect]\n", "at end emergency",
         "expected 'brake' after 'emergency', found the end of the line"},
    };
    const std::string scenario = Vehicle + "[run]\nend = 10 s\n";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        size_t header = c.section.empty() ? std::string::npos : scenario.find(c.section);
        size_t at = header == std::string::npos ? scenario.size() : header + c.section.size();
        std::string text = scenario.substr(0, at) + (header == std::string::npos ? c.section : "") + c.line + "\n" +
                           scenario.substr(at);
        // Takes the first match, so a case's line must not also be the tail of an earlier line.
        // The line break keeps it from matching a mere beginning.
        size_t end = text.find(c.line + "\n");
        int line = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(end), '\n')) + 1;
        try {
            Parse(text);
            ADD_FAILURE() << "no error";
        } catch (const ScenarioError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "dir/test.scenario:" + std::to_string(line) + ": " + c.message + "\n    " + c.line);
        }
    }
}

TEST(ScenarioParser, LabelsDecelerationFactorAndAcknowledgement) {
    const std::string run = "[run]\nend = 10 s\n";
    Scenario s =
        Parse(Vehicle + "deceleration factor = 0.8\n" + run +
              "[line]\nsignal: at 480 m beacon kind=SpeedLimitBySignal distance=300\nat 500 m gradient 5\n"
              "[driver]\nacknowledge = 1.5 s after the bell\nbrake_1: at 20 s brake 4\nat 0 s reverser forward\n");
    EXPECT_DOUBLE_EQ(s.Train.DecelerationFactor, 0.8);
    ASSERT_EQ(s.Line.size(), 2u);
    // The label is split off before the item is read: 'signal:' stands in front of a beacon here,
    // although signal is also an action of [line].
    EXPECT_EQ(s.Line[0].Label, "signal");
    EXPECT_DOUBLE_EQ(s.Line[0].At.Value, 480);
    EXPECT_EQ(s.Line[1].Label, "");
    ASSERT_EQ(s.Driver.size(), 2u);
    EXPECT_EQ(s.Driver[1].Label, "brake_1");  // sorted by time: the reverser comes first
    ASSERT_TRUE(s.AcknowledgeAfter);
    EXPECT_DOUBLE_EQ(*s.AcknowledgeAfter, 1.5);
    // The word never is accepted in place of a time and leaves the value empty.
    EXPECT_FALSE(Parse(Vehicle + run + "[driver]\nacknowledge = never\n").AcknowledgeAfter);
    EXPECT_DOUBLE_EQ(Parse(Vehicle + run).Train.DecelerationFactor, 1.0);
}

TEST(ScenarioParser, MissingFileIsNamed) {
    try {
        LoadScenario("no/such/file.scenario");
        FAIL() << "no error";
    } catch (const ScenarioError& error) {
        // LoadScenario opens the file itself, where Parse is handed the text. With nothing read
        // there is no line to name, so only the path stands before the message.
        EXPECT_STREQ(error.what(), "no/such/file.scenario: the scenario file cannot be opened");
    }
}

TEST(ScenarioParser, ElementsTheScenarioNamesAreWatched) {
    Scenario scenario = Parse(Vehicle +
                              "[run]\nend = 10 s\n[panel]\nat 1 s element 17 = 2\nat 2 s A4 = on\n"
                              "[expect]\nat 3 s panel element 100 is 3\nnever panel element 17 is on\n"
                              "at 4 s sound element 5 is looping\nby 5 s sound element 9 is play\n"
                              "always sound element 5 is off\nat end panel element 100 is at least 2\n");
    // A number is listed once however often it is named: 17 by a panel item and an expectation,
    // 100 and sound element 5 by two expectations each. 'A4 = on' gives no element number and adds
    // none to the list.
    EXPECT_EQ(scenario.WatchedPanel, (std::vector<int32_t>{17, 100}));
    EXPECT_EQ(scenario.WatchedSound, (std::vector<int32_t>{5, 9}));
    using Subject = Condition::Subject;
    struct Expected {
        Subject What;
        int32_t Element;
        bool ByValue;
        bool On;
        Condition::Compare Op;
        double Value;
    };
    const Expected expected[] = {
        {Subject::PanelElement, 100, true, true, Condition::Compare::Equal, 3},
        {Subject::PanelElement, 17, false, true, Condition::Compare::Equal, 0},
        {Subject::SoundElement, 5, true, true, Condition::Compare::Equal, 0},  // PlayLooping
        {Subject::SoundElement, 9, true, true, Condition::Compare::Equal, 1},  // Play
        {Subject::SoundElement, 5, false, false, Condition::Compare::Equal, 0},
        {Subject::PanelElement, 100, true, true, Condition::Compare::AtLeast, 2},
    };
    ASSERT_EQ(scenario.Expectations.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(scenario.Expectations[i].Source.Text);
        const Condition& c = *scenario.Expectations[i].Check;
        EXPECT_EQ(c.What, expected[i].What);
        EXPECT_EQ(c.Element, expected[i].Element);
        EXPECT_EQ(c.ByValue, expected[i].ByValue);
        // On has no meaning in a comparison by value, so the true in those rows of the table is a
        // filler and is not compared.
        if (!c.ByValue) {
            EXPECT_EQ(c.On, expected[i].On);
        }
        // Compared for the on and off rows as well, which fixes that the parser leaves Equal and 0
        // there.
        EXPECT_EQ(c.Op, expected[i].Op);
        EXPECT_EQ(c.Value, expected[i].Value);
    }
}

// The module and configuration a scenario names are found as the module finds
// its files: both separators, other letter case, a trailing dot of the folder.
TEST(ScenarioParser, PathsFollowTheWindowsRules) {
    test_support::TemporaryFolder folder;
    folder.Write("config/tables/PluginParameters.txt", "");
    folder.Write("bin/SfAts.so", "");
    // The text is passed in directly, so line.scenario is never written; its folder is what the
    // two relative paths start from.
    Scenario s = ParseScenario(Vehicle + "[run]\nend = 10 s\nconfiguration = Config\\Tables.\nmodule = BIN/sfats.SO\n",
                               folder.Root() / "line.scenario");
    // Asks whether both paths lead to the same entry on disk, so the spelling of the result is
    // left open. The entries must exist for that, hence the empty files written above.
    EXPECT_TRUE(std::filesystem::equivalent(s.Configuration, folder.Root() / "config" / "tables")) << s.Configuration;
    ASSERT_TRUE(s.Module);
    EXPECT_TRUE(std::filesystem::equivalent(*s.Module, folder.Root() / "bin" / "SfAts.so")) << *s.Module;
}
