// The behaviour in-process: its set-up from the parameter file, the errors it
// reports at Load, and the order of its actions as the log shows them. Every
// bad setting and its exact error: tests/hardening/bad_inputs_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "frame_driver.hpp"
#include "module_fixture.hpp"
#include "protection/sf_ats.hpp"
#include "runtime/ats_core.hpp"
#include "base/ats_module.hpp"
#include "runtime/ats_simulation_environment.hpp"
#include "support/test_support.hpp"

using protection_test::Beacon;
using protection_test::FrameDriver;
using protection_test::ModuleDirectory;
using protection_test::ParameterFile;

namespace {
// With this registry the protection is the one behaviour loaded, so it sits at index 0, where
// Behaviour() looks for it.
constexpr AtsBehaviourClass Registry[] = {AtsBehaviourClass::Of<SfAts>("SfAts")};

// A parameter file and table in a directory of their own, standing for the
// module's directory while the object lives.
class ModuleFiles {
public:
    // The directory is built first, in the initialiser list, because the body takes its path. A
    // test must create this object before its FrameDriver: Load runs while the driver is
    // constructed and reads the parameter file and the table then.
    explicit ModuleFiles(const std::optional<std::string>& parameters,
                         const std::string& table = protection_test::StopPatternTable)
        : _directory(parameters, table, ModuleDirectory::Contents::FilesOnly) {
        // The path is set through a static call and so is shared by the whole process. Two of
        // these objects alive at once would overwrite each other's path, and the first one
        // destroyed would clear it for both.
        AtsModule::SetModulePath(_directory.ModulePath().string());
    }
    // The destructor body runs before the members are destroyed, so the path is cleared while the
    // directory object still exists. A later test then starts without a path left over from this
    // one.
    ~ModuleFiles() { AtsModule::SetModulePath(std::nullopt); }

private:
    ModuleDirectory _directory;
};

// Returns the matching lines in their logged order and keeps duplicates, so comparing the result
// with a list checks order and count as well as text.
std::vector<std::string> WithPrefix(const std::vector<std::string>& lines, std::string_view prefix) {
    std::vector<std::string> found;
    // Searching backwards from position 0 can match only at the start of the line. A line that
    // carries the prefix further along is left out, and an empty prefix would keep every line.
    for (const auto& line : lines)
        if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
}

// The Error line of a Load that failed, or empty text.
std::string LoadError(const test_support::LogCapture& log) {
    // Only the first Error line is returned, so a later one does not show here. The empty text
    // lets the assertions stream this result even when nothing failed.
    auto errors = log.Texts(LogLevelType::Error);
    return errors.empty() ? std::string() : errors.front();
}

// Call this only while a driver is alive and Load has succeeded, since the instance is
// dereferenced without a check. A behaviour of another type at index 0 makes the reference cast
// throw std::bad_cast, which fails the test at that point.
SfAts& Behaviour() { return dynamic_cast<SfAts&>(*AtsSimulationEnvironment::Instance()->Behaviours().at(0)); }
}  // namespace

// A frame reads and writes without a check at each element only when the
// array holds this index: the highest number, none when an element has none.
TEST(IoElement, LastIndexIsTheHighestNumberOrNoneWhenOneIsMissing) {
    // The highest number stands in the middle, so a result taken from the first or the last
    // element would fail.
    EXPECT_EQ(IoElement::LastIndex({IoElement(3), IoElement(137), IoElement(41)}), 137) << "highest anywhere";
    // 0 is a real index and must stay distinct from the -1 that means none.
    EXPECT_EQ(IoElement::LastIndex({IoElement(0)}), 0) << "element 0 alone";
    // One element without a number outweighs the 203 beside it: the whole set gives -1, and the
    // array test below then refuses it.
    EXPECT_EQ(IoElement::LastIndex({IoElement(203), IoElement(), IoElement(7)}), -1) << "one without a number";
    EXPECT_EQ(IoElement::LastIndex({}), -1) << "empty set";
    AtsIoArray array;
    // 138 values make 137 the last index held, the same number as the highest element above.
    int32_t values[138] = {};
    array.SetSource(values, 138);
    EXPECT_TRUE(array.Holds(137));
    EXPECT_FALSE(array.Holds(138));
    // -1 is what LastIndex returns for none, so it has to be refused here; otherwise a set with a
    // missing number would pass as held.
    EXPECT_FALSE(array.Holds(-1));
    // A null source holds nothing, whatever count comes with it: index 137 was held a moment ago
    // with the same 138.
    array.SetSource(nullptr, 138);
    EXPECT_FALSE(array.Holds(137));
}

TEST(SfAts, AwakeNamesElementsAndBeaconsWithDefaults) {
    // The parameter text is empty, so each element and beacon falls back to its built-in number
    // and logs a line saying so.
    ModuleFiles files(ParameterFile(""));
    // The capture has to exist before the driver, because the lines checked below are written
    // during the driver's construction.
    test_support::LogCapture log;
    FrameDriver driver(Registry);
    // This is an ASSERT because the last check of the test reaches into the loaded behaviour,
    // which needs a successful Load.
    ASSERT_FALSE(AtsCore::IsFailSafe()) << LoadError(log);

    // The whole list is compared, so a missing, extra or reordered registration fails too. Panel
    // elements are expected before sound elements.
    EXPECT_EQ(WithPrefix(log.Texts(LogLevelType::Information), "AtsNamedIoArray: "),
              (std::vector<std::string>{
                  "AtsNamedIoArray: Using default index: PanelTypes.WhiteLamp: 0",
                  "AtsNamedIoArray: Using default index: PanelTypes.RedLamp: 1",
                  "AtsNamedIoArray: Using default index: PanelTypes.LineE4: 241",
                  "AtsNamedIoArray: Using default index: PanelTypes.LineA4: 242",
                  "AtsNamedIoArray: Using default index: SoundTypes.Bell: 0",
                  "AtsNamedIoArray: Using default index: SoundTypes.Chime: 1",
                  "AtsNamedIoArray: Using default index: SoundTypes.ChimeLeft: 21",
                  "AtsNamedIoArray: Using default index: SoundTypes.ChimeRight: 22",
              }));
    EXPECT_EQ(WithPrefix(log.Texts(LogLevelType::Information), "BeaconTranslator: "),
              (std::vector<std::string>{
                  "BeaconTranslator: Using default index: Beacon.Long: 0",
                  "BeaconTranslator: Using default index: Beacon.Short: 1",
                  "BeaconTranslator: Using default index: Beacon.SpeedLimitBySignal: 50",
                  "BeaconTranslator: Using default index: Beacon.SpeedLimitImmediately: 55",
                  "BeaconTranslator: Using default index: Beacon.SpeedLimitByPoint: 56",
                  "BeaconTranslator: Using default index: Beacon.IllegalDeparturePreventionTimerStart: 60",
                  "BeaconTranslator: Using default index: Beacon.IllegalDeparturePrevention: 61",
                  "BeaconTranslator: Using default index: Beacon.InitializationMode: 25",
              }));

    // The fixture's default table gives one track of four points, each with the distance first and
    // the speed second: {100, 35} is 35 km/h at 100 m.
    EXPECT_EQ(Behaviour().StLogic.StopPattern.Table(), (Pattern::TableType{{{0, 0}, {50, 25}, {100, 35}, {200, 50}}}));
}

TEST(SfAts, ParametersMoveElementsAndBeacons) {
    // The text covers a key in another letter case, a negative number, a key with an empty value,
    // and a number that is another element's default.
    ModuleFiles files(ParameterFile("redlamp = 10\nChimeLeft = 40\nLong = -3\nShort =\nLineA4 = 1\n"));
    test_support::LogCapture log;
    FrameDriver driver(Registry);
    ASSERT_FALSE(AtsCore::IsFailSafe()) << LoadError(log);
    const auto& environment = *AtsSimulationEnvironment::Instance();
    EXPECT_EQ(environment.PanelOperations.IndexOf("RedLamp"), 10);
    // Moved onto the red lamp's built-in number, which RedLamp no longer holds.
    EXPECT_EQ(environment.PanelOperations.IndexOf("LineA4"), 1);
    EXPECT_EQ(environment.SoundOperations.IndexOf("ChimeLeft"), 40);
    // The map follows the order in which the beacon kinds are declared, so entry 0 is Long and
    // entry 1 is Short.
    const auto& map = Behaviour().BeaconTranslation.BeaconMap();
    // A negative beacon number is taken as given and is not replaced by the default 0.
    EXPECT_EQ(map[0].BeaconIndex, -3);
    // An empty value leaves the built-in number 1 in force.
    EXPECT_EQ(map[1].BeaconIndex, 1);
    auto lines = log.Texts();
    // The default-index line belongs to keys that are absent from the file. Short is present with
    // an empty value, so it gets no such line although its number is the default.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "BeaconTranslator: Using default index: Beacon.Short: 1"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "BeaconTranslator: Using default index: Beacon.Long: 0"), 0);
}

namespace {
// A behaviour of higher priority than the protection that registers one name
// in each array: a panel element and a sound element, or a name of the
// protection's own on a number of its choice.
template <int Panel, int Sound, bool TakeName>
struct ElementTaker : AtsBehaviourBase {
    // The registry order does not decide who registers first; one case below lists this behaviour
    // last and still expects it to hold its element before the protection asks for it.
    static constexpr int32_t Priority = 1;
    void Awake(AtsSimulationEnvironment& environment) override {
        // With TakeName the clash is over the name: RedLamp is held on Panel while the protection
        // wants it on its own number. Without it the name is a foreign one and only the number can
        // clash.
        environment.PanelOperations.Add(TakeName ? "RedLamp" : "CabLamp", Panel);
        // The sound number is 100 in the panel cases, clear of the protection's sound elements, so
        // each case causes a single clash. The sound case does the same with panel number 100.
        environment.SoundOperations.Add("Horn", Sound);
    }
};
}  // namespace

// An element that another behaviour holds would stay unregistered and the
// protection would miss it: Load fails naming the key, the number and the
// holder, after a Warning line.
TEST(SfAts, ElementHeldByAnotherBehaviourFailsLoad) {
    // The warning is a complete log line, while the error leaves out the "AtsCore: Load: " that
    // the check puts in front.
    struct Case {
        const char* name;
        std::vector<AtsBehaviourClass> registry;
        std::string parameters;
        std::string warning;
        std::string error;
    };
    // The cases cover a panel number taken, a sound number taken after a parameter moved onto it,
    // and a name taken. In the last, RedLamp is held on element 7 and wanted on element 1, so the
    // numbers differ and the name alone makes Load fail.
    const std::vector<Case> cases = {
        {"panel element 0",
         {AtsBehaviourClass::Of<ElementTaker<0, 100, false>>("Taker"), AtsBehaviourClass::Of<SfAts>("SfAts")},
         "",
         "SfAts: Awake: PanelTypes.WhiteLamp: element 0 is not registered: another behaviour holds 'CabLamp'",
         "SfAts: PluginParameters.txt: The panel element 'WhiteLamp' is on element 0, which another behaviour holds "
         "('CabLamp'); give 'WhiteLamp' a number of its own."},
        // Listed after the protection, the other behaviour still comes first by its priority.
        {"sound element moved onto the other's",
         {AtsBehaviourClass::Of<SfAts>("SfAts"), AtsBehaviourClass::Of<ElementTaker<100, 30, false>>("Taker")},
         "ChimeRight = 30\n",
         "SfAts: Awake: SoundTypes.ChimeRight: element 30 is not registered: another behaviour holds 'Horn'",
         "SfAts: PluginParameters.txt: The sound element 'ChimeRight' is on element 30, which another behaviour holds "
         "('Horn'); give 'ChimeRight' a number of its own."},
        {"the protection's name elsewhere",
         {AtsBehaviourClass::Of<ElementTaker<7, 100, true>>("Taker"), AtsBehaviourClass::Of<SfAts>("SfAts")},
         "",
         "SfAts: Awake: PanelTypes.RedLamp: element 1 is not registered: another behaviour holds the name 'RedLamp' on "
         "element 7",
         "SfAts: PluginParameters.txt: The panel element 'RedLamp' is on element 1, which another behaviour holds (the "
         "name 'RedLamp' on element 7); give 'RedLamp' a number of its own."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleFiles files(ParameterFile(c.parameters));
        test_support::LogCapture log;
        {
            // The driver lives in an inner block and is gone before the log is read, so the checks
            // below also cover what its destruction logs.
            FrameDriver driver(c.registry);
            EXPECT_TRUE(AtsCore::IsFailSafe());
        }
        // Comparing the full list demands exactly one Warning, so a second clash or an unrelated
        // warning fails the case.
        EXPECT_EQ(log.Texts(LogLevelType::Warning), std::vector<std::string>{c.warning});
        EXPECT_EQ(LoadError(log), "AtsCore: Load: " + c.error);
    }
    // The same numbers without the other behaviour load.
    ModuleFiles files(ParameterFile("ChimeRight = 30\n"));
    // This control run shows that 30 is a valid number for ChimeRight, so the failure above came
    // from the other behaviour holding it.
    FrameDriver driver(Registry);
    EXPECT_FALSE(AtsCore::IsFailSafe());
}

TEST(SfAts, KindsSharingANumberActInDeclarationOrder) {
    // Parameters put two kinds on one number or move one away, Beacon is the single beacon sent,
    // and Lines is everything expected in the log for it, in order.
    struct Case {
        const char* Name;
        std::string Parameters;
        AtsBeaconData Beacon;
        std::vector<std::string> Lines;
    };
    // The train stands, so the values decide. A limit of 0 is reached at speed 0 and stops, while
    // a limit of 5 is only compared and gives no warning of its own. For the departure check, the
    // timer starts and is read at the same time: 0 ms have passed, which is more than -1, so the
    // brake comes on. Had the check run before the start, the Start line would not come first.
    const Case cases[] = {
        {"Long on the immediate check's number",
         "Long = 55\n",
         Beacon(55, 0, 0.0f, 0),
         {"TypeSController: Called: ReceiveLong()", "TypeSNController: ReceiveSc: Limit: 0km/h, Actual: 0km/h",
          "TypeSController: Called: RunImmediately()",
          "SfAts: EmergencyBrake: SpeedLimitImmediately beacon (type 55) at 137.4219 m: speed 0 km/h has reached the "
          "limit of 0 km/h"}},
        {"the point check on Long's number",
         "SpeedLimitByPoint = 0\n",
         Beacon(0, 0, 0.0f, 5),
         {"TypeSController: Called: ReceiveLong()",
          "TypeSController: ReceiveSForSpeedLimit: Limit: 5km/h, Actual: 0km/h"}},
        {"the check on the timer start's number: start first, then the check",
         "IllegalDeparturePrevention = 60\n",
         Beacon(60, 0, 0.0f, -1),
         {"IllegalDeparturePreventSystem: Called: Start()",
          "IllegalDeparturePreventSystem: Evaluate: Timer: -1, CurrentTime: 0",
          "TypeSController: Called: RunImmediately()",
          "SfAts: EmergencyBrake: IllegalDeparturePrevention beacon (type 60) at 137.4219 m: 0 ms have passed since "
          "the timer start, more than the -1 ms allowed"}},
        {"the old number of a moved kind does nothing, and the log says so",
         "Long = 7\n",
         Beacon(0),
         {"SfAts: UnknownBeacon: the beacon type 0 at 137.4219 m matches no beacon kind, so it has no effect (the "
          "kinds answer to 7, 1, 50, 55, 56, 60, 61, 25)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ModuleFiles files(ParameterFile(c.Parameters));
        test_support::LogCapture log;
        FrameDriver driver(Registry);
        ASSERT_FALSE(AtsCore::IsFailSafe()) << LoadError(log);
        // One frame has to pass first, because most kinds ignore a beacon that arrives before the
        // run's first frame.
        driver.Step(100);
        // Lines from Load and from the frame are dropped here, so what remains comes from the
        // beacon alone.
        log.Clear();
        AtsCore::SetBeaconData(c.Beacon);
        // This compares only the lines of the TypeS and TypeSN controllers. The departure system's
        // lines and the behaviour's own are covered by the full comparison below.
        EXPECT_EQ(WithPrefix(log.Texts(), "Type"), WithPrefix(c.Lines, "Type"));
        std::vector<std::string> lines;
        // The core logs the incoming call itself; that line is not part of the expected lists, so
        // it is filtered out.
        for (const auto& line : log.Texts())
            if (line.rfind("Called: SetBeaconData", 0) != 0) lines.push_back(line);
        EXPECT_EQ(lines, c.Lines);
    }
}

// Each beacon's guards, as the controllers' log lines and the decision the
// behaviour reports show them.
TEST(SfAts, BeaconGuards) {
    using Kind = ProtectionDecision::Kind;
    // Acts says whether a controller logged anything, which is not the same as braking: a check
    // that compares and finds nothing wrong still acts.
    struct Case {
        const char* Name;
        bool BeforeFirstFrame;
        AtsBeaconData Beacon;
        bool Acts;
        Kind Decision;
    };
    // A signal other than 0, be it 1, 2 or -1, blocks Long, Short, the stop pattern and the
    // departure check, but not the point check, the immediate check or the timer start. At speed 0
    // a limit of 10 is not reached, and 0 ms elapsed is within an allowance of 10. The blocked
    // departure checks use -1, which would otherwise stop the train, so a missing guard shows as a
    // different decision.
    const Case cases[] = {
        {"Long with a signal", false, Beacon(0, 1), false, Kind::IgnoredSignal},
        {"Short with a signal", false, Beacon(1, -1), false, Kind::IgnoredSignal},
        {"stop pattern with a signal", false, Beacon(50, 2, 100.0f), false, Kind::IgnoredSignal},
        {"departure check with a signal", false, Beacon(61, 1, 0.0f, -1), false, Kind::IgnoredSignal},
        {"point check with a signal", false, Beacon(56, 1, 0.0f, 0), true, Kind::Warning},
        {"immediate check with a signal", false, Beacon(55, 1, 0.0f, 0), true, Kind::Stop},
        {"immediate check below its limit", false, Beacon(55, 0, 0.0f, 10), true, Kind::NotReached},
        {"departure check within its time", false, Beacon(61, 0, 0.0f, 10), true, Kind::WithinTime},
        {"timer start with a signal", false, Beacon(60, 1), true, Kind::TimerStarted},
        {"initialisation mode 250", false, Beacon(25, 0, 0.0f, 250), false, Kind::StartUpSkipped},
        {"initialisation mode 150", false, Beacon(25, 0, 0.0f, 150), false, Kind::NoEffect},
        {"Long before the run's first frame", true, Beacon(0), false, Kind::IgnoredJustInitialized},
        {"Short before the run's first frame", true, Beacon(1), false, Kind::IgnoredJustInitialized},
        {"stop pattern before the run's first frame", true, Beacon(50), false, Kind::IgnoredJustInitialized},
        {"immediate check before the run's first frame", true, Beacon(55), false, Kind::IgnoredJustInitialized},
        {"point check before the run's first frame", true, Beacon(56), false, Kind::IgnoredJustInitialized},
        {"departure check before the run's first frame", true, Beacon(61, 0, 0.0f, -1), false,
         Kind::IgnoredJustInitialized},
        {"timer start before the run's first frame", true, Beacon(60), true, Kind::TimerStarted},
        {"a number no kind carries", false, Beacon(2), false, Kind::NoBeaconKind},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ModuleFiles files(ParameterFile(""));
        test_support::LogCapture log;
        FrameDriver driver(Registry);
        ASSERT_FALSE(AtsCore::IsFailSafe()) << LoadError(log);
        std::vector<ProtectionDecision> decisions;
        // The observer belongs to the loaded behaviour, so it can be set only after the driver
        // exists, and it must be in place before the beacon arrives.
        Behaviour().DecisionObserver = [&](const ProtectionDecision& decision) { decisions.push_back(decision); };
        // Leaving this frame out keeps the run before its first frame, where only the timer start
        // among the kinds tested still acts.
        if (!c.BeforeFirstFrame) driver.Repeat();
        log.Clear();
        AtsCore::SetBeaconData(c.Beacon);
        // The two counts are added before the comparison with 0, so a line from either group of
        // controllers counts as acting.
        EXPECT_EQ(WithPrefix(log.Texts(), "Type").size() + WithPrefix(log.Texts(), "Illegal").size() > 0, c.Acts);
        // Each beacon must report exactly one decision, even when it is ignored or matches no
        // kind. It is an ASSERT because element 0 is read next.
        ASSERT_EQ(decisions.size(), 1u);
        EXPECT_EQ(decisions[0].What, c.Decision);
        EXPECT_EQ(decisions[0].Beacon.Type, c.Beacon.Type);
    }
}
