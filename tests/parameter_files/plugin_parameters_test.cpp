/*
 * Tests reading settings from PluginParameters.txt in the module's directory, and naming the
 * entries of an I/O array from them. Most tests write the file into a temporary folder that acts
 * as the module's directory, then construct AtsPluginParameters, which reads the file in its
 * constructor; the folder must therefore exist first. The getters look up section and key without
 * regard to letter case and convert the text, and errors name the file, key and section. The later
 * tests load the whole environment, because the array extension takes its parameters from there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "runtime/ats_named_io_array_extensions.hpp"
#include "runtime/ats_plugin_parameters.hpp"
#include "runtime/ats_core.hpp"
#include "platform/ats_error.hpp"
#include "runtime/ats_simulation_environment.hpp"
#include "support/temporary_folder.hpp"
#include "support/test_support.hpp"

using test_support::LogCapture;
using test_support::MessageOf;
using test_support::NativeSeparator;
using test_support::TemporaryFolder;

namespace {
// The default section is written with blanks and in other letter case on purpose, and must still
// be found as "sfats.dll". Fractions are written with exponents, such as 25e-1 for 2.5, so the
// numbers do not depend on the user's decimal separator. "Text" occurs in both sections, to show
// which one a getter reads.
const char* const Parameters =
    "[ sfats.DLL ]\n"
    "Text = a b  ; comment\n"
    "List = 1, 2,3\n"
    "Gaps = 1,,3\n"
    "Empty =\n"
    "Tabbed = 1,\t2\n"
    "Flag = True\n"
    "Flags = true, FALSE ,false\n"
    "BadFlag = 1\n"
    "Number = -7\n"
    "Numbers = 10,-20, 30\n"
    "Real = 25e-1\n"
    "Reals = 5e-1,1e3\n"
    "Big = 1e300\n"
    "[Other]\n"
    "Text = elsewhere\n";
}  // namespace

TEST(AtsPluginParameters, Getters) {
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    folder.Write("PluginParameters.txt", Parameters);
    // Must exist before the parameters are constructed, since the load message is written by their
    // constructor.
    LogCapture log;
    AtsPluginParameters parameters;
    EXPECT_EQ(log.Texts(LogLevelType::Information).back(),
              "AtsStorage: ReadText: Load: " + folder.Directory() + NativeSeparator + "PluginParameters.txt");

    // The comment is cut off at the semicolon, but the two blanks before it belong to the value.
    EXPECT_EQ(parameters.GetParameterAsString("TEXT"), "a b  ");
    EXPECT_EQ(parameters.GetParameterAsString("text", "OTHER"), "elsewhere");
    EXPECT_EQ(parameters.GetParameterAsString("Text", "SfAts.dll"), "a b  ");
    // Splits at commas and drops blanks, so "1, 2,3" gives three clean entries. An empty place
    // between two commas stays as an empty entry.
    EXPECT_EQ(parameters.GetParameterAsStringArray("List"), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(parameters.GetParameterAsStringArray("Gaps"), (std::vector<std::string>{"1", "", "3"}));
    // An empty value gives one empty entry, not an empty list.
    EXPECT_EQ(parameters.GetParameterAsStringArray("Empty"), (std::vector<std::string>{""}));
    // Only blanks are removed, not tabs; the tab stays in front of the 2.
    EXPECT_EQ(parameters.GetParameterAsStringArray("Tabbed"), (std::vector<std::string>{"1", "\t2"}));
    // Blanks go everywhere, even inside an entry: "a b  " becomes "ab", whereas the plain string
    // getter keeps them.
    EXPECT_EQ(parameters.GetParameterAsStringArray("Text"), (std::vector<std::string>{"ab"}));

    EXPECT_TRUE(parameters.GetParameterAsBoolean("Flag"));
    EXPECT_EQ(parameters.GetParameterAsBooleanArray("Flags"), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(parameters.GetParameterAsInt32("Number"), -7);
    EXPECT_EQ(parameters.GetParameterAsInt32Array("Numbers"), (std::vector<int32_t>{10, -20, 30}));
    // The tab that the string array keeps does no harm here, because the number syntax ignores it.
    EXPECT_EQ(parameters.GetParameterAsInt32Array("Tabbed"), (std::vector<int32_t>{1, 2}));
    EXPECT_FLOAT_EQ(parameters.GetParameterAsFp32("Real"), 2.5f);
    EXPECT_EQ(parameters.GetParameterAsFp32Array("Reals"), (std::vector<float>{0.5f, 1000.0f}));
    EXPECT_DOUBLE_EQ(parameters.GetParameterAsFp64("Big"), 1e300);
    EXPECT_EQ(parameters.GetParameterAsFp64Array("List"), (std::vector<double>{1, 2, 3}));
}

TEST(AtsPluginParameters, GetterErrors) {
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    folder.Write("PluginParameters.txt", Parameters);
    AtsPluginParameters parameters;
    const std::string context = "PluginParameters.txt: The key ";
    // Messages show key and section in lower case, whatever spelling the caller or the file used.
    EXPECT_EQ(MessageOf<KeyNotFoundError>([&] { parameters.GetParameterAsString("Missing"); }),
              "PluginParameters.txt: The key 'missing' does not exist in section '[sfats.dll]'.");
    // A missing section is reported as such, even though the key "Number" exists in the default
    // section.
    EXPECT_EQ(MessageOf<KeyNotFoundError>([&] { parameters.GetParameterAsInt32Array("Number", "None"); }),
              "PluginParameters.txt: The section '[none]' does not exist.");
    // "1,,3" is fine as strings, but its empty middle entry is no number. The message quotes that
    // entry and not the whole list.
    EXPECT_EQ(MessageOf<FormatError>([&] { parameters.GetParameterAsInt32Array("Gaps"); }),
              context + "'gaps' in section '[sfats.dll]': The value '' is not a whole number.");
    EXPECT_EQ(MessageOf<FormatError>([&] { parameters.GetParameterAsBoolean("BadFlag"); }),
              context + "'badflag' in section '[sfats.dll]': The value '1' is not true or false.");
    EXPECT_EQ(MessageOf<FormatError>([&] { parameters.GetParameterAsInt32("Real"); }),
              context + "'real' in section '[sfats.dll]': The value '25e-1' is not a whole number.");
    // 1e300 reads well as a double, as the test above shows, and fails only for single precision.
    EXPECT_EQ(MessageOf<OverflowError>([&] { parameters.GetParameterAsFp32("Big"); }),
              context +
                  "'big' in section '[sfats.dll]': The value '1e300' is outside the range of a "
                  "single-precision number.");
    EXPECT_EQ(MessageOf<FormatError>([&] { parameters.GetParameterAsFp64("Text", "Other"); }),
              context + "'text' in section '[other]': The value 'elsewhere' is not a number.");
}

TEST(AtsPluginParameters, MissingFileGivesEmptyParameters) {
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    LogCapture log;
    AtsPluginParameters parameters;
    // A missing file is no error: one warning is logged and the module runs on with no sections at
    // all.
    EXPECT_EQ(log.Texts(LogLevelType::Warning),
              std::vector<std::string>{"Continue running: AtsStorage: The file does not exist: " + folder.Directory() +
                                       NativeSeparator + "PluginParameters.txt"});
    // With no file there is no default section either, so the message speaks of the section and
    // not of the key.
    EXPECT_EQ(MessageOf<KeyNotFoundError>([&] { parameters.GetParameterAsString("WhiteLamp"); }),
              "PluginParameters.txt: The section '[sfats.dll]' does not exist.");
    EXPECT_EQ(MessageOf<KeyNotFoundError>([&] { parameters.GetParameterAsBoolean("x", "Any"); }),
              "PluginParameters.txt: The section '[any]' does not exist.");
    // FindParameter answers a missing section with no value, where the getters throw.
    EXPECT_FALSE(parameters.FindParameter("WhiteLamp"));
}

TEST(AtsPluginParameters, OtherReadErrorsFailTheEnvironment) {
    struct Case {
        const char* name;
        const char* file;
        const char* message;
    };
    // A null message means that the expected text contains the file's path, which is known only
    // inside the loop.
    const std::vector<Case> cases = {
        {"repeated key", "[SfAts.dll]\nA=1\na=2\n",
         "PluginParameters.txt: The key 'a' occurs more than once in section '[sfats.dll]'."},
        {"unknown encoding", "version 1.0:no-such\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
        std::string path = folder.Write("PluginParameters.txt", c.file);
        std::string message = c.message != nullptr ? std::string(c.message)
                                                   : "AtsStorage: The encoding 'no-such' named in the header line is "
                                                     "not known: " +
                                                         path;
        // Constructed alone, the parameters throw. The message is caught here first and then
        // expected again in the log of AtsCore::Load.
        EXPECT_EQ(MessageOf<AtsError>([] { AtsPluginParameters parameters; }), message);

        // Starts after the direct construction, so the log holds only what Load writes.
        LogCapture log;
        // Load lets no exception out: it logs the message once as an error, turns fail-safe and
        // leaves no environment instance.
        AtsCore::Load({});
        EXPECT_TRUE(AtsCore::IsFailSafe());
        EXPECT_EQ(AtsSimulationEnvironment::Instance(), nullptr);
        EXPECT_EQ(log.Texts(LogLevelType::Error), std::vector<std::string>{"AtsCore: Load: " + message});
        // Ends this load before the folder goes and the next case loads again.
        AtsCore::Dispose();
    }
}

TEST(AtsPluginParameters, FindParameterAndParseIndex) {
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    folder.Write("PluginParameters.txt", "[SfAts.dll]\nA = 12 \nB=x1\nC=99999999999\nD=\n[Other]\nE=1\n");
    AtsPluginParameters parameters;
    // The value comes back as written, with its trailing blank; ParseIndex below ignores that
    // blank.
    EXPECT_EQ(parameters.FindParameter("a"), "12 ");
    // A key without a value is found and gives an empty text, which differs from a key that is not
    // there.
    EXPECT_EQ(parameters.FindParameter("D"), "");
    // "E" stands only in [Other], and the search covers the default section alone.
    EXPECT_FALSE(parameters.FindParameter("E"));
    EXPECT_EQ(parameters.ParseIndex("A", "12 "), 12);
    // The text to convert is passed in along with its key, and the key appears in lower case in
    // the error message.
    EXPECT_EQ(MessageOf<FormatError>([&] { parameters.ParseIndex("B", "x1"); }),
              "PluginParameters.txt: The key 'b' in section '[sfats.dll]': The value 'x1' is not a whole number.");
    EXPECT_EQ(MessageOf<OverflowError>([&] { parameters.ParseIndex("C", "99999999999"); }),
              "PluginParameters.txt: The key 'c' in section '[sfats.dll]': The value '99999999999' is outside the "
              "range of a 32-bit whole number.");
}

TEST(AtsPluginParameters, GettersWithDefault) {
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    folder.Write("PluginParameters.txt", Parameters);
    AtsPluginParameters parameters;
    // Present keys read as the plain getters read them; missing ones (and empty typed values) give the default.
    EXPECT_EQ(parameters.GetParameterAsStringOrDefault("Text", "x"), "a b  ");
    EXPECT_EQ(parameters.GetParameterAsStringOrDefault("Missing", "x"), "x");
    // For strings an empty value counts as a value, so the default is not used; for a typed
    // getter, as four lines below, it is.
    EXPECT_EQ(parameters.GetParameterAsStringOrDefault("Empty", "x"), "");
    EXPECT_EQ(parameters.GetParameterAsStringOrDefault("Text", "x", "other"), "elsewhere");
    // A missing section gives the default just as a missing key does.
    EXPECT_EQ(parameters.GetParameterAsStringOrDefault("Text", "x", "None"), "x");
    EXPECT_TRUE(parameters.GetParameterAsBooleanOrDefault("Flag", false));
    EXPECT_TRUE(parameters.GetParameterAsBooleanOrDefault("Empty", true));
    EXPECT_EQ(parameters.GetParameterAsInt32OrDefault("Number", 60), -7);
    EXPECT_EQ(parameters.GetParameterAsInt32OrDefault("Missing", 60), 60);
    EXPECT_FLOAT_EQ(parameters.GetParameterAsFp32OrDefault("Real", 1.0f), 2.5f);
    EXPECT_DOUBLE_EQ(parameters.GetParameterAsFp64OrDefault("Missing", 60.5), 60.5);
    EXPECT_DOUBLE_EQ(parameters.GetParameterAsFp64OrDefault("Empty", 60.5), 60.5);

    // A value that is there but does not convert is an error, never the default.
    EXPECT_EQ(MessageOf<FormatError>([&] { parameters.GetParameterAsBooleanOrDefault("BadFlag", false); }),
              "PluginParameters.txt: The key 'badflag' in section '[sfats.dll]': The value '1' is not true or false.");
    EXPECT_EQ(MessageOf<OverflowError>([&] { parameters.GetParameterAsFp32OrDefault("Big", 0.0f); }),
              "PluginParameters.txt: The key 'big' in section '[sfats.dll]': The value '1e300' is outside the range "
              "of a single-precision number.");

    // Keys asked for with a default count as read (the checker reports no key of them as unread).
    const auto& requested = parameters.RequestedKeys();
    // The entry is found although the spelling given here is empty, so equality rests on section
    // and key alone.
    auto missing =
        std::find(requested.begin(), requested.end(), AtsPluginParameters::RequestedKey{"sfats.dll", "missing", {}});
    // Stops the test here, since the lines below read through the iterator.
    ASSERT_NE(missing, requested.end());
    // Spelt as first asked for, so that a tool shows the key as the behaviour names it.
    EXPECT_EQ(missing->Spelling, "Missing");
    // Copied because the next getter call could change the list and leave the iterator invalid.
    const AtsPluginParameters::RequestedKey key = *missing;
    // Asking again in other letter case adds no second entry and does not replace the first
    // spelling.
    parameters.GetParameterAsInt32OrDefault("MISSING", 1);
    EXPECT_EQ(std::count(requested.begin(), requested.end(), key), 1);
    EXPECT_EQ(std::find(requested.begin(), requested.end(), key)->Spelling, "Missing");
}

TEST(AtsPluginParameters, GettersWithDefaultWithoutFile) {
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    AtsPluginParameters parameters;
    // The same read without a default throws KeyNotFoundError when there is no file; with one, the
    // missing section is passed over.
    EXPECT_EQ(parameters.GetParameterAsInt32OrDefault("VigilanceTimeout", 60), 60);
    EXPECT_EQ(parameters.GetParameterAsStringOrDefault("Name", "none"), "none");
}

namespace {
// The numbers are the default indices, used when the parameter file gives no other. Their order
// matters as well: the constants are registered from first to last, and an earlier one keeps its
// index.
constexpr std::array<AtsConstant, 4> PanelConstants{{{"WhiteLamp", 0}, {"RedLamp", 1}, {"Moved", 5}, {"Late", 10}}};
constexpr AtsConstantsTable PanelTypes{"PanelTypes", PanelConstants};

// Ties Load and Dispose to a scope, so that Dispose also runs when a failed ASSERT leaves the test
// early. Declare it after the folder and its file: Load then finds the file, and Dispose runs
// before the folder is removed.
struct LoadedEnvironment {
    LoadedEnvironment() { AtsCore::Load({}); }
    ~LoadedEnvironment() { AtsCore::Dispose(); }
};
}  // namespace

TEST(AtsNamedIoArrayExtensions, NamedIndicesFromParameters) {
    struct Case {
        const char* name;
        const char* file;  // null: no parameter file
        std::map<std::string, int32_t> names;
        std::vector<std::string> information;
    };
    // WhiteLamp=3 in [Other] has no effect, as only the default section counts. An empty
    // "redlamp=" keeps index 1 but logs nothing; the message appears only for keys that are
    // absent. A negative index such as -1 is registered as it stands. In the last case Moved=1
    // meets RedLamp and Late=0 meets WhiteLamp, so both later constants are left out without a
    // message or an exception.
    const std::vector<Case> cases = {
        {"no parameter file",
         nullptr,
         {{"WhiteLamp", 0}, {"RedLamp", 1}, {"Moved", 5}, {"Late", 10}},
         {"AtsNamedIoArray: Using default index: PanelTypes.WhiteLamp: 0",
          "AtsNamedIoArray: Using default index: PanelTypes.RedLamp: 1",
          "AtsNamedIoArray: Using default index: PanelTypes.Moved: 5",
          "AtsNamedIoArray: Using default index: PanelTypes.Late: 10"}},
        {"no default section",
         "[Other]\nWhiteLamp=3\n",
         {{"WhiteLamp", 0}, {"RedLamp", 1}, {"Moved", 5}, {"Late", 10}},
         {"AtsNamedIoArray: Using default index: PanelTypes.WhiteLamp: 0",
          "AtsNamedIoArray: Using default index: PanelTypes.RedLamp: 1",
          "AtsNamedIoArray: Using default index: PanelTypes.Moved: 5",
          "AtsNamedIoArray: Using default index: PanelTypes.Late: 10"}},
        {"moved, empty and in other case",
         "[ SFATS.dll ]\nWhiteLamp = 20\nredlamp=\nmoved=30\nlate=-1\n",
         {{"WhiteLamp", 20}, {"RedLamp", 1}, {"Moved", 30}, {"Late", -1}},
         {}},
        {"a later constant onto an earlier number is not registered",
         "[SfAts.dll]\nMoved=1\nLate=0\n",
         {{"WhiteLamp", 0}, {"RedLamp", 1}},
         {"AtsNamedIoArray: Using default index: PanelTypes.WhiteLamp: 0",
          "AtsNamedIoArray: Using default index: PanelTypes.RedLamp: 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
        if (c.file != nullptr) folder.Write("PluginParameters.txt", c.file);
        LoadedEnvironment environment;
        // A load that failed leaves no instance, and the extension would then have no parameters
        // to read.
        ASSERT_NE(AtsSimulationEnvironment::Instance(), nullptr);
        std::array<int32_t, 256> panel{};
        // The view is given a pointer to the array, which must therefore outlive it.
        AtsNamedIoArray view(panel.data(), 256);
        // Created after the load, so that the messages of reading the file do not mix with those
        // about default indices.
        LogCapture log;
        AtsNamedIoArrayExtensions::SetNameAndIndexFromPluginParameters(view, PanelTypes);
        // Copied into an ordered map, so the comparison does not depend on the order of the view's
        // own table.
        std::map<std::string, int32_t> names(view.ArrayTable().begin(), view.ArrayTable().end());
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(log.Texts(LogLevelType::Information), c.information);
    }
}

TEST(AtsNamedIoArrayExtensions, ValueThatIsNoWholeNumberFails) {
    TemporaryFolder folder(TemporaryFolder::Use::ModuleDirectory);
    // RedLamp is second in the table, so one constant comes before the failing one and two come
    // after it.
    folder.Write("PluginParameters.txt", "[SfAts.dll]\nRedLamp=two\n");
    LoadedEnvironment environment;
    std::array<int32_t, 256> panel{};
    AtsNamedIoArray view(panel.data(), 256);
    // The exception reaches the caller, and what was registered before it is not rolled back.
    EXPECT_EQ(MessageOf<FormatError>(
                  [&] { AtsNamedIoArrayExtensions::SetNameAndIndexFromPluginParameters(view, PanelTypes); }),
              "PluginParameters.txt: The key 'redlamp' in section '[sfats.dll]': The value 'two' is not a whole "
              "number.");
    // The constants before the failing one are registered; the rest are not.
    EXPECT_EQ(view.IndexOf("WhiteLamp"), 0);
    EXPECT_FALSE(view.IndexOf("Moved"));
}
