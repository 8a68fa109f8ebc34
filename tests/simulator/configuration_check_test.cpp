#include <gtest/gtest.h>

#include <fstream>

#include "module/module_behaviours.hpp"
#include "protection/sf_ats.hpp"
#include "runtime/ats_simulation_environment.hpp"
#include "support/temporary_folder.hpp"
#include "tools/simulator/configuration_check.hpp"
#include "tools/simulator/recorder_folder_check.hpp"

using namespace simulator;
using test_support::TemporaryFolder;

namespace {
// Keeps the findings of one severity, with their place but without the severity word. Searching
// the result therefore also tests that a finding has the right level.
std::vector<std::string> Texts(const ModuleConfiguration& configuration, Finding::Level level) {
    std::vector<std::string> texts;
    for (const auto& finding : configuration.Findings)
        if (finding.Severity == level) texts.push_back(finding.Line());
    return texts;
}

// The check of a folder holding these two files (no table file when table is empty).
ModuleConfiguration CheckFiles(const std::string& parameters, const std::string& table) {
    // The folder object ends with this function, so callers must work from the returned
    // configuration and not go back to the files.
    TemporaryFolder folder;
    folder.Write("PluginParameters.txt", parameters);
    // An empty table means that p.csv does not exist, not that it is an empty file; the cases with
    // a missing table depend on this.
    if (!table.empty()) folder.Write("p.csv", table);
    return CheckModuleFolder(folder.Root(), ModuleBehaviours());
}

bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
    for (const auto& text : texts)
        if (text.find(part) != std::string::npos) return true;
    return false;
}
}  // namespace

// One folder with several mistakes at once, to show that the check goes on after a problem that
// stops Load and still reports the rest with their lines.
TEST(ConfigurationCheck, ReportsCollisionsMovedNumbersAndUnreadKeys) {
    TemporaryFolder folder;
    folder.Write("PluginParameters.txt",
                 "[SfAts.dll]\nStStopPatternTablePath = pattern.csv\n"
                 "RedLamp = 0\n"   // onto WhiteLamp's element
                 "LineA4 = 300\n"  // outside the array
                 "Chime = 7\n"
                 "Long = 55\n"  // onto SpeedLimitImmediately
                 "Lnog = 3\n"   // a misspelt name
                 "[SfAts.so]\nLong = 4\n");
    folder.Write("pattern.csv", "0, 0\n100, 40\n50, 30\n");
    ModuleConfiguration configuration = CheckModuleFolder(folder.Root(), ModuleBehaviours());

    EXPECT_EQ(ModuleConfiguration::NumberOf(configuration.Sound, "Chime", -1), 7);
    // The index is the position in the panel list, not the element number: RedLamp sits at index 1
    // although the file puts it on element 0.
    EXPECT_FALSE(configuration.Panel[1].Registered);  // RedLamp
    // Long is moved to 55 by the file, where SpeedLimitImmediately already is. The Long = 4 of the
    // other section must have no effect.
    EXPECT_EQ(configuration.KindsOfBeacon(55), (std::vector<std::string>{"Long", "SpeedLimitImmediately"}));
    EXPECT_TRUE(configuration.KindsOfBeacon(0).empty());
    EXPECT_TRUE(configuration.StopPattern.empty());  // refused: its distances do not ascend

    // The level is part of what is tested: a panel element used twice stops Load and is an error,
    // while a beacon number used twice is a warning.
    auto warnings = Texts(configuration, Finding::Level::Warning);
    auto errors = Texts(configuration, Finding::Level::Error);
    EXPECT_TRUE(AnyContains(errors,
                            "PluginParameters.txt:3: [SfAts.dll] RedLamp = 0: the panel elements RedLamp and "
                            "WhiteLamp share element 0: the module fails at Load"))
        << testing::PrintToString(errors);
    EXPECT_TRUE(AnyContains(errors,
                            "PluginParameters.txt:4: [SfAts.dll] LineA4 = 300: the panel element LineA4 is set "
                            "to 300, outside the host's array"))
        << testing::PrintToString(errors);
    EXPECT_TRUE(AnyContains(warnings, "beacon kinds Long and SpeedLimitImmediately share the host number 55"));
    // A misspelt key leaves its kind at the built-in number: type-3 beacons do nothing in a drive.
    EXPECT_TRUE(AnyContains(errors,
                            "PluginParameters.txt:7: [SfAts.dll] Lnog: the module reads no key of this name, "
                            "so it keeps its default; did you mean 'Long'?"))
        << testing::PrintToString(errors);
    EXPECT_TRUE(AnyContains(warnings,
                            "PluginParameters.txt:8: the module reads only the section [SfAts.dll] (its file "
                            "name); the section [SfAts.so] is ignored"));
    // Load fails at the first of the two: the table is read before the elements are named. The error
    // shows once, with the row's place.
    EXPECT_EQ(configuration.LoadError,
              "Pattern: pattern.csv:3: the distance 50 follows 100; the distances must ascend from row to row.");
    EXPECT_TRUE(configuration.HasErrors());

    std::string report = CheckReport(configuration);
    // The report marks both facts about the element: the number came from the file, and the
    // element could not be registered.
    EXPECT_NE(report.find("RedLamp 0 (set) (not registered)"), std::string::npos) << report;
    EXPECT_EQ(report.find("AtsStorage: ReadText: Load: "), std::string::npos) << report;  // the module's own log ...
    CheckOptions verbose;
    verbose.Verbose = true;
    EXPECT_NE(CheckReport(configuration, verbose).find("AtsStorage: ReadText: Load: "),
              std::string::npos);  // ... with --verbose
}

// Inputs that the module's own Load refuses. The check must carry on to a configuration with a
// load error, name the cause and show the rejection in the report.
TEST(ConfigurationCheck, ReportsWhatLoadRejects) {
    struct Case {
        const char* name;
        std::string parameters;
        std::string pattern;
        // True in each case here. It is compared with whether LoadError holds a value, so an input
        // that Load began to accept would fail the test.
        bool loadRejects;     // the module's own Load fails
        std::string finding;  // an error or warning that names the cause
    };
    // Keys match without regard to letter case, so Long and long count as a repeat. ChimeRight =
    // 21 collides although the file sets no ChimeLeft, because ChimeLeft's built-in number is 21.
    const Case cases[] = {
        {"repeated key", "[SfAts.dll]\nLong = 1\nlong = 2\n", "", true, "occurs more than once"},
        {"number that is not one", "[SfAts.dll]\nStStopPatternTablePath = p.csv\nShort = one\n", "0,0\n", true,
         "The value 'one' is not a whole number"},
        {"no table parameter", "[SfAts.dll]\n", "", true, "StStopPatternTablePath is missing"},
        {"missing table file", "[SfAts.dll]\nStStopPatternTablePath = none.csv\n", "", true, "The file does not exist"},
        {"table value not a number", "[SfAts.dll]\nStStopPatternTablePath = p.csv\n", "0,0\n10,fast\n", true,
         "The value 'fast' is not a number"},
        {"table without values", "[SfAts.dll]\nStStopPatternTablePath = p.csv\n", "0\n10\n", true, "no speed column"},
        {"no default section", "[Other.dll]\nStStopPatternTablePath = p.csv\n", "0,0\n", true,
         "has no section [SfAts.dll]"},
        {"element outside the array", "[SfAts.dll]\nStStopPatternTablePath = p.csv\nBell = 256\n", "0,0\n", true,
         "the sound element Bell is set to 256"},
        {"two sound elements on one number", "[SfAts.dll]\nStStopPatternTablePath = p.csv\nChimeRight = 21\n", "0,0\n",
         true, "The sound elements 'ChimeLeft' and 'ChimeRight' are both on element 21"},
        {"table written far to near", "[SfAts.dll]\nStStopPatternTablePath = p.csv\n", "800,110\n400,80\n0,0\n", true,
         "Pattern: p.csv:2: the distance 400 follows 800; the distances must ascend from row to row."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleConfiguration configuration = CheckFiles(c.parameters, c.pattern);
        EXPECT_EQ(configuration.LoadError.has_value(), c.loadRejects);
        if (!c.finding.empty()) {
            // The cause may be the load error itself or a separate finding, so both are joined
            // before the search. Finding.Text leaves out the place, which this test does not
            // compare.
            std::string all = configuration.LoadError.value_or("");
            for (const auto& finding : configuration.Findings) all += "\n" + finding.Text;
            EXPECT_NE(all.find(c.finding), std::string::npos) << all;
        }
        EXPECT_TRUE(configuration.HasErrors());
        EXPECT_NE(CheckReport(configuration).find("Load:            rejected: "), std::string::npos);
    }
}

namespace {
constexpr std::string_view Good = "[SfAts.dll]\nStStopPatternTablePath = p.csv\n";

// Puts a zero byte after each character, which is UTF-16 little-endian for ASCII input and for
// nothing beyond it. No byte-order mark is added; the case that uses it depends on that.
std::string Utf16LittleEndian(std::string_view ascii) {
    std::string bytes;
    // The braces make a string of the two characters. Parentheses would choose the constructor
    // that takes a count and a character.
    for (char c : ascii) bytes += std::string{c, '\0'};
    return bytes;
}

// A finding with its severity: "error: file:line: text".
std::string Shown(const Finding& finding) {
    // Anything that is not an error is shown as a warning, followed by the place and the text.
    return std::string(finding.Severity == Finding::Level::Error ? "error: " : "warning: ") + finding.Line();
}

// Every finding of the check, one per line.
std::string AllFindings(const ModuleConfiguration& configuration) {
    // Also printed when an expectation fails, and compared with "" by the tests that allow no
    // finding at all.
    std::string all;
    for (const auto& finding : configuration.Findings) all += Shown(finding) + "\n";
    return all;
}
}  // namespace

// The mistakes authors make that the module's rules pass over in silence: each
// gets a finding at its line.
TEST(ConfigurationCheck, NamesTheLineOfEveryMistakeThatPassesInSilence) {
    struct Case {
        const char* name;
        std::string parameters;
        std::string table;
        std::string where;    // file:line
        std::string finding;  // a part of the finding's text
        // Selects the expected severity word. When true, the load error may also satisfy the case.
        bool error;
    };
    // Written as byte escapes so that the file on disk does not depend on the encoding of this
    // source.
    const std::string shiftJisName = "\x92\xE2\x8E\x7E\x83\x70\x83\x5E\x81\x5B\x83\x93.txt";  // 停止パターン.txt
    const Case cases[] = {
        {"colon instead of =", std::string(Good) + "WhiteLamp: 10\n", "0,0\n", "PluginParameters.txt:3",
         "the line 'WhiteLamp: 10' is not `key = value`, so the module skips it; did you mean `WhiteLamp = 10`?",
         false},
        {"blank instead of =", std::string(Good) + "\n  WhiteLamp 10   # the lamp\n", "0,0\n", "PluginParameters.txt:4",
         "did you mean `WhiteLamp = 10`?", false},
        {"a lone word", std::string(Good) + "Long\n", "0,0\n", "PluginParameters.txt:3",
         "write `Long = <value>`, or make the line a comment with #", false},
        {"key before the first section", "WhiteLamp = 10\n" + std::string(Good), "0,0\n", "PluginParameters.txt:1",
         "the key 'WhiteLamp' stands before the first section header, so the module drops it; move it below "
         "[SfAts.dll]",
         true},
        {"table row with a blank", std::string(Good), "0,0\n100,40\n300 68\n", "p.csv:3",
         "the row '300 68' holds two numbers without a comma (a blank between them): blanks vanish, so the module "
         "reads the distance 30068 without a speed and the row gives no point; write `300,68`",
         true},
        {"table row with a semicolon", std::string(Good), "0,0\n300;68\n", "p.csv:2",
         "the row '300;68' has a \";\" where the comma belongs: \";\" starts a comment, so the row has no speed and "
         "gives no point; write `300,68`",
         true},
        {"table row with a tab", std::string(Good), "0,0\n300\t68\n", "p.csv:2", "(a tab between them)", true},
        {"table row with an ideographic comma", std::string(Good),
         "0,0\n300\xE3\x80\x81"
         "68\n",
         "p.csv:2", "separates its numbers with an ideographic comma", true},
        {"text line in the table", std::string(Good), "0,0\nsee the drawing\n", "p.csv:2",
         "the line 'see the drawing' is not a row of numbers (no comma, and 'seethedrawing' is not a number): it "
         "gives no point",
         false},
        {"empty speed", std::string(Good), "0,0\n300,\n", "p.csv:2", "the row '300,' has an empty speed", false},
        {"speed with a unit", std::string(Good), "0,0\n300, 68 km/h\n", "p.csv:2",
         "the speed '68km/h' of the row '300, 68 km/h' is not a number", true},
        {"header line shifts the lines", std::string(Good), "Version 1.0\n0,0\n300 68\n", "p.csv:3",
         "holds two numbers without a comma", true},
        {"Shift_JIS without a header", "[SfAts.dll]\nStStopPatternTablePath = " + shiftJisName + "\n", "",
         "PluginParameters.txt:2",
         "is not valid UTF-8 here; the module reads such bytes as U+FFFD, which changes names and paths; it looks "
         "like shift_jis: make the first line `Version 1.0:shift_jis`",
         false},
        {"Shift_JIS name of a missing table", "[SfAts.dll]\nStStopPatternTablePath = " + shiftJisName + "\n", "",
         "PluginParameters.txt:2", "so it was probably decoded with the wrong encoding", true},
        {"UTF-16 without a byte-order mark", Utf16LittleEndian(Good), "0,0\n", "PluginParameters.txt:1",
         "the file looks like UTF-16 little-endian without a byte-order mark", true},
        {"byte-order mark against the header", "\xEF\xBB\xBFVersion 1.0:shift_jis\n" + std::string(Good), "0,0\n",
         "PluginParameters.txt:1",
         "the byte-order mark says UTF-8, the header line names 'shift_jis': the module follows the mark", false},
        {"repeated key", std::string(Good) + "Long = 3\nLONG = 4\n", "0,0\n", "PluginParameters.txt:4",
         "[SfAts.dll] LONG: the key occurs again in the section (first at line 3)", true},
        {"distances that do not ascend", std::string(Good), "# far to near\n800,110\n400,80\n0,0\n", "p.csv:3",
         "Pattern: p.csv:3: the distance 400 follows 800; the distances must ascend", true},
        {"speed falling further away", std::string(Good), "0,0\n100,60\n200,40\n", "p.csv:3",
         "the allowed speed of the stop pattern falls further from the stop point", false},
        // A beacon's distance arrives in single precision: 50.7 becomes more than 50.7.
        {"distance that single precision rounds up", std::string(Good), "0,0\n50.7,25\n100,35\n", "p.csv:2",
         "50.7 reaches the module as 50.70000076 from a beacon; a beacon at 50.7 falls into the next row (35.0 km/h "
         "instead of 25.0 km/h)",
         false},
        {"rounded up, counted from the offset", std::string(Good), "10,0\n60.7,25\n100,35\n", "p.csv:2",
         "the row 60.7 lies 50.7 m beyond the first row 10: 50.7 reaches the module as 50.70000076 from a beacon",
         false},
        // A distance-only row after the row of that distance drops its point: more permissive in silence.
        {"distance-only row drops a point", std::string(Good), "0,0\n50,25\n100,35\n50 # again\n", "p.csv:4",
         "the row '50' repeats the distance 50 of p.csv:2 without a speed: the module merges the two rows into one "
         "without a speed and drops the point 50 (25 km/h) of p.csv:2, so a beacon at 50 m gets 35.0 km/h",
         true},
        {"dropped point beyond the last one", std::string(Good), "0,0\n50,25\n100,35\n100\n", "p.csv:4",
         "drops the point 100 (35 km/h) of p.csv:3, so a beacon at 100 m gets 25.0 km/h", true},
        {"element number that is not one", std::string(Good) + "RedLamp = 4 (spare)\n", "0,0\n",
         "PluginParameters.txt:3", "[SfAts.dll] RedLamp = 4 (spare): The value '4 (spare)' is not a whole number.",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleConfiguration configuration = CheckFiles(c.parameters, c.table);
        std::string expected = std::string(c.error ? "error: " : "warning: ") + c.where + ": ";
        // Puts the load error into the text printed on failure; the match itself is decided below.
        std::string all = AllFindings(configuration);
        // A finding whose text is the Load error stands, with its place, as the Load error.
        if (configuration.LoadError) all = "error: " + *configuration.LoadError + "\n" + all;
        // A load error can have a prefix before its place, as in "Pattern: p.csv:3: ...", so place
        // and text are each searched anywhere in it. Warning cases skip this, since a load error
        // would be the wrong severity.
        bool found = c.error && configuration.LoadError &&
                     configuration.LoadError->find(c.where + ": ") != std::string::npos &&
                     configuration.LoadError->find(c.finding) != std::string::npos;
        for (const auto& finding : configuration.Findings) {
            std::string line = Shown(finding);
            // Severity, place and text must meet in one finding. Searching the joined text could
            // accept the right words at the wrong line.
            found = found || (line.starts_with(expected) && line.find(c.finding) != std::string::npos);
        }
        EXPECT_TRUE(found) << all;
    }
}

// Distances that single precision holds exactly or rounds down, a rounded-up
// distance whose next row allows the same speed, the last row, and repeated
// rows that keep their point give none of the two findings.
TEST(ConfigurationCheck, BeaconDistancesThatReachTheirRowGiveNoFinding) {
    // As floats, 50.5 is exact and 100.2 is slightly smaller, so both stay in their rows. 50.7
    // grows past its row, but the next row also allows 35. In the last two tables a row for 50
    // without a speed comes before one with a speed, so 50 still ends up with a point.
    for (const char* table : {"0,0\n50.5,25\n100.2,35\n200,50\n", "0,0\n50.7,35\n100,35\n", "0,0\n50,25\n100.7,35\n",
                              "0,0\n50,25\n50,\n50,30\n100,35\n", "0,0\n50\n50,25\n100,35\n"}) {
        SCOPED_TRACE(table);
        ModuleConfiguration configuration = CheckFiles(std::string(Good), table);
        std::string all = AllFindings(configuration);
        // Each search text is a fragment of one of the two findings. Other findings are allowed,
        // since one table has a row with an empty speed.
        EXPECT_EQ(all.find("from a beacon"), std::string::npos) << all;
        EXPECT_EQ(all.find("repeats the distance"), std::string::npos) << all;
    }
}

// The key is unknown on purpose: the one finding it causes quotes the name, which shows whether
// the Shift_JIS bytes were decoded.
TEST(ConfigurationCheck, ATextInTheEncodingItsHeaderNamesIsRead) {
    // Lines counted from the header, and no encoding finding, for correct files.
    ModuleConfiguration configuration = CheckFiles(
        "Version 1.0:shift_jis\n[SfAts.dll]\nStStopPatternTablePath = p.csv\n"
        "\x83\x60\x83\x83\x83\x43\x83\x80 = 3\n",  // チャイム
        "\xEF\xBB\xBF"
        "0,0\n100,40\n");
    // Stops the test when the count is wrong, because the next lines index the first finding. The
    // count of one also shows that the byte-order mark in the table causes no finding.
    ASSERT_EQ(configuration.Findings.size(), 1u) << AllFindings(configuration);
    EXPECT_EQ(configuration.Findings[0].Where, "PluginParameters.txt:4");
    // The same key, now as UTF-8 bytes: findings are in UTF-8 whatever the encoding of the file.
    EXPECT_NE(configuration.Findings[0].Text.find(
                  "[SfAts.dll] \xE3\x83\x81\xE3\x83\xA3\xE3\x82\xA4\xE3\x83\xA0: the module reads no key"),
              std::string::npos)
        << AllFindings(configuration);
}

TEST(ConfigurationCheck, ATextNotValidInTheEncodingItsHeaderNamesIsNamed) {
    // The bad bytes stand in a comment line, so the whole text is checked for its encoding and not
    // just the keys and values.
    ModuleConfiguration configuration = CheckFiles(
        "Version 1.0:shift_jis\n[SfAts.dll]\nStStopPatternTablePath = p.csv\n"
        "; \x85\x40 is no character of Shift_JIS\n",
        "0,0\n");
    std::string all = AllFindings(configuration);
    EXPECT_NE(all.find("warning: PluginParameters.txt:4: the text is not valid shift_jis here (the header line names "
                       "that encoding); the module reads such bytes as U+FFFD"),
              std::string::npos)
        << all;
}

// Strictness is applied when a configuration is judged, not while the folder is checked: the same
// asShipped passes with default options and fails with strict ones.
TEST(ConfigurationCheck, StrictCountsWarningsAndModuleNamesTheDefaultSection) {
    TemporaryFolder folder;
    folder.Write("PluginParameters.txt",
                 "[MyAts.dll]\nStStopPatternTablePath = p.csv\nLong = 7\n"
                 "[SfAts.dll]\nStStopPatternTablePath = p.csv\n");
    folder.Write("p.csv", "0,0\n100,40\n");

    ModuleConfiguration asShipped = CheckModuleFolder(folder.Root(), ModuleBehaviours());
    // The ignored section is a warning, so the check passes here and fails on the next line.
    EXPECT_FALSE(CheckFails(asShipped, {}));
    EXPECT_TRUE(CheckFails(asShipped, {"SfAts.dll", true}));
    EXPECT_NE(CheckReport(asShipped, {"SfAts.dll", true}).find("(strict: the warnings count as errors)"),
              std::string::npos);
    EXPECT_NE(AllFindings(asShipped).find("PluginParameters.txt:1: the module reads only the section [SfAts.dll]"),
              std::string::npos);

    // The name must go to the check and to the report: the first picks the section, the second
    // prints the name it was read as.
    CheckOptions renamed{"MyAts.dll", false};
    ModuleConfiguration configuration = CheckModuleFolder(folder.Root(), ModuleBehaviours(), renamed);
    // Long is set in [MyAts.dll] alone, so a 7 shows that this section was the one read.
    EXPECT_EQ(ModuleConfiguration::NumberOf(configuration.Beacons, "Long", -1), 7);
    EXPECT_NE(AllFindings(configuration).find("PluginParameters.txt:4: the module reads only the section [MyAts.dll]"),
              std::string::npos)
        << AllFindings(configuration);
    EXPECT_NE(CheckReport(configuration, renamed).find("(read as MyAts.dll)"), std::string::npos);
}

TEST(ConfigurationCheck, LogFileKeysAreReadAndTheirMistakesNamed) {
    struct Case {
        const char* name;
        std::string keys;
        std::string finding;  // empty: none
    };
    // LogLevel is a lower limit by number: Warning (1) drops Information (0), Error (2) drops
    // Warning as well, and Verbose (3) drops even Error. The last expected text stops before the
    // folder's path, which differs from run to run.
    const Case cases[] = {
        {"file and level", "LogFilePath = check.log\nLogLevel = Information\n", ""},
        {"a file of the default level", "LogFilePath = check.log\n", ""},
        {"Warning hides the Information lines", "LogFilePath = check.log\nLogLevel = Warning\n",
         "PluginParameters.txt:4: [SfAts.dll] LogLevel = Warning: the log file gets no Information lines: it hides the "
         "Information lines (why the train braked: SfAts: EmergencyBrake"},
        {"Error hides the Warning lines too", "LogFilePath = check.log\nLogLevel = error\n",
         "LogLevel = error: the log file gets only Error and Verbose lines: it hides the Information lines"},
        {"Verbose hides even the errors", "LogFilePath = check.log\nLogLevel = Verbose\n",
         "LogLevel = Verbose: Verbose ranks above Error (the levels go by their numbers: Information 0, Warning 1, "
         "Error 2, Verbose 3), so the log file gets only Verbose lines, which the module does not write: it hides the "
         "Error lines"},
        {"unknown level", "LogFilePath = check.log\nLogLevel = Debug\n",
         "PluginParameters.txt:4: [SfAts.dll] LogLevel = Debug: not a level the module knows"},
        {"level without a file", "LogLevel = Warning\n",
         "PluginParameters.txt:3: [SfAts.dll] LogLevel = Warning: there is no LogFilePath"},
        {"missing folder", "LogFilePath = logs/check.log\n",
         "PluginParameters.txt:3: [SfAts.dll] LogFilePath = logs/check.log: the folder "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModuleConfiguration configuration = CheckFiles(std::string(Good) + c.keys, "0,0\n");
        // Valid keys must leave the list of findings completely empty, not merely free of log
        // findings.
        if (c.finding.empty())
            EXPECT_EQ(AllFindings(configuration), "");  // both keys are read: neither is "not read"
        else
            EXPECT_NE(AllFindings(configuration).find(c.finding), std::string::npos) << AllFindings(configuration);
    }
}

// A LogFilePath that names a file the module reads is an error, one the module would
// leave alone for what it holds a warning; check itself changes none of them.
TEST(ConfigurationCheck, ALogFilePathThatNamesAnInputOrAForeignFileIsNamedAndLeftAlone) {
    // Binary mode, so that no newline conversion can hide a change in the bytes.
    auto contents = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    struct Case {
        const char* name;
        std::string value;
        bool error;
        std::string reason;  // a part of the finding
    };
    // Names match without regard to letter case: P.csv counts as the table p.csv. The last two are
    // warnings because the module still loads and just writes no log.
    const Case cases[] = {
        {"the parameter file", "PluginParameters.txt", true, "it is a file that is read at Load"},
        {"the parameter file in other letter case", "pluginparameters.TXT", true, "it is a file that is read at Load"},
        {"the table", "P.csv", true, "it is a file that is read at Load"},
        {"the module file", "SfAts.dll", true, "it is a file that is read at Load"},
        {"a file of the author", "notes.txt", false, "it holds other data"},
        {"a device", "NUL", false, "it names a device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        const std::string parameters = std::string(Good) + "LogFilePath = " + c.value + "\n";
        folder.Write("PluginParameters.txt", parameters);
        folder.Write("p.csv", "0,0\n");
        // The module file has to exist with known content, so that the test can show it was not
        // overwritten as a log.
        folder.Write("SfAts.dll", "MZ");
        folder.Write("notes.txt", "the author's notes\n");
        ModuleConfiguration configuration = CheckModuleFolder(folder.Root(), ModuleBehaviours());
        // The value appears as the author wrote it, in the original letter case.
        std::string expected = std::string(c.error ? "error: " : "warning: ") +
                               "PluginParameters.txt:3: [SfAts.dll] LogFilePath = " + c.value +
                               ": the module writes no log file: it leaves ";
        std::string all = AllFindings(configuration);
        EXPECT_NE(all.find(expected), std::string::npos) << all;
        EXPECT_NE(all.find(c.reason), std::string::npos) << all;
        // No other part of the folder is wrong, so whether there are errors depends on this one
        // key.
        EXPECT_EQ(configuration.HasErrors(), c.error);
        // The check runs the module's Load, which handles the log path, so the files are compared
        // byte for byte afterwards.
        EXPECT_EQ(contents(folder.Root() / "PluginParameters.txt"), parameters);
        EXPECT_EQ(contents(folder.Root() / "p.csv"), "0,0\n");
        EXPECT_EQ(contents(folder.Root() / "SfAts.dll"), "MZ");
        EXPECT_EQ(contents(folder.Root() / "notes.txt"), "the author's notes\n");
    }
}

namespace {
// An author's behaviour that reads a key of its own in Awake.
class DisplayBehaviour : public AtsBehaviourBase {
public:
    // The result is dropped: asking for the key is enough to count it as read.
    void Awake(AtsSimulationEnvironment& environment) override {
        environment.PluginParameters().FindParameter("DisplayElement");
    }
};
// The protection behaviour comes along so that its own keys, such as the table path, are asked for
// too and do not turn up as unread.
constexpr AtsBehaviourClass AuthorsBehaviours[] = {AtsBehaviourClass::Of<SfAts>("SfAts"),
                                                   AtsBehaviourClass::Of<DisplayBehaviour>("Display")};
}  // namespace

// Checks one folder with two lists of behaviours. DisplayElement is unknown to the first and asked
// for by the second, so the known keys come from what the behaviours ask for during the load and
// not from a fixed list.
TEST(ConfigurationCheck, KeysCountAsReadWhenABehaviourOfTheLoadAskedForThem) {
    TemporaryFolder folder;
    folder.Write("PluginParameters.txt", std::string(Good) + "DisplayElement = 120\n");
    folder.Write("p.csv", "0,0\n");
    const std::string unread =
        "PluginParameters.txt:3: [SfAts.dll] DisplayElement: the module reads no key of this name";
    EXPECT_NE(AllFindings(CheckModuleFolder(folder.Root(), ModuleBehaviours())).find(unread), std::string::npos);
    EXPECT_EQ(AllFindings(CheckModuleFolder(folder.Root(), AuthorsBehaviours)), "");
}

// A folder where a file should be reads as a missing file to the module; the
// check says what stands there.
TEST(ConfigurationCheck, NamesAFolderInAFilesPlace) {
    {
        TemporaryFolder folder;
        // Creates a directory under the very name at which the module looks for its parameter
        // file.
        std::filesystem::create_directory(folder.Root() / "PluginParameters.txt");
        ModuleConfiguration configuration = CheckModuleFolder(folder.Root(), ModuleBehaviours());
        std::vector<std::string> warnings;
        // Collects the text of all findings whatever their severity, so these searches do not test
        // the level.
        for (const auto& finding : configuration.Findings) warnings.push_back(finding.Text);
        EXPECT_TRUE(AnyContains(warnings,
                                "PluginParameters.txt is a folder, not a file, so the module reads it as "
                                "missing: every number keeps its built-in value"))
            << testing::PrintToString(warnings);
    }
    {
        TemporaryFolder folder;
        folder.Write("PluginParameters.txt", "[SfAts.dll]\nStStopPatternTablePath = p.csv\n");
        // The parameter file is valid here, so the load gets as far as the table and meets the
        // folder there.
        std::filesystem::create_directory(folder.Root() / "p.csv");
        ModuleConfiguration configuration = CheckModuleFolder(folder.Root(), ModuleBehaviours());
        std::vector<std::string> warnings;
        for (const auto& finding : configuration.Findings) warnings.push_back(finding.Text);
        EXPECT_TRUE(AnyContains(warnings,
                                "p.csv is a folder, not a file, so the module reports it as a file that does "
                                "not exist"))
            << testing::PrintToString(warnings);
        // The load error keeps the module's own wording for a missing file; the finding adds what
        // really stands in its place.
        EXPECT_NE(configuration.LoadError.value_or("").find("The file does not exist"), std::string::npos);
    }
}

// The mistakes that switch protection off without a sign in a drive are errors
// for the module whose keys the check knows, warnings for another module.
TEST(ConfigurationCheck, KeysTheModuleDoesNotReadAreErrorsWhereItsKeysAreKnown) {
    TemporaryFolder folder;
    folder.Write("PluginParameters.txt", "Long = 3\n" + std::string(Good) + "Lnog = 3\n");
    folder.Write("p.csv", "0,0\n");
    struct Case {
        const char* name;
        bool knowsKeys;
        Finding::Level level;
    };
    const Case cases[] = {{"the shipped module", true, Finding::Level::Error},
                          {"another module file", false, Finding::Level::Warning}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CheckOptions options;
        options.KnowsTheModulesKeys = c.knowsKeys;
        ModuleConfiguration configuration = CheckModuleFolder(folder.Root(), ModuleBehaviours(), options);
        // Taking just the expected level makes a finding of the wrong severity fail the search.
        std::vector<std::string> texts = Texts(configuration, c.level);
        EXPECT_TRUE(AnyContains(texts, "PluginParameters.txt:1: the key 'Long' stands before the first section header"))
            << AllFindings(configuration);
        EXPECT_TRUE(
            AnyContains(texts, "PluginParameters.txt:4: [SfAts.dll] Lnog: the module reads no key of this name"))
            << AllFindings(configuration);
        // The same two mistakes decide the result by their level alone: as errors they fail the
        // check, as warnings they do not.
        EXPECT_EQ(CheckFails(configuration, options), c.knowsKeys);
    }
}

TEST(ConfigurationCheck, AMissingFileNamesTheNearNameThatLiesThere) {
    struct Case {
        const char* name;
        // Each gets a valid one-row table as its content, so the name is the only thing wrong with
        // it.
        std::vector<std::string> files;  // besides the parameter file
        std::string parameterFile;       // its name
        std::string hint;                // empty: none
    };
    const std::string parameters = "[SfAts.dll]\nStStopPatternTablePath = stop_pattern.txt\n";
    // The parameters ask for stop_pattern.txt. In the last two cases that table exists but the
    // parameter file has the wrong name, so the hint must be about the parameter file.
    const Case cases[] = {
        {"another extension", {"stop_pattern.csv"}, "PluginParameters.txt", "did you mean `stop_pattern.csv`?"},
        {"a letter missing", {"stop_patern.txt"}, "PluginParameters.txt", "did you mean `stop_patern.txt`?"},
        {"nothing near", {"speeds.csv"}, "PluginParameters.txt", ""},
        {"a parameter file with an extension more",
         {"stop_pattern.txt"},
         "PluginParameters.txt.txt",
         "did you mean `PluginParameters.txt.txt`?"},
        {"a parameter file misspelt",
         {"stop_pattern.txt"},
         "PluginParameter.txt",
         "did you mean `PluginParameter.txt`?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        folder.Write(c.parameterFile, parameters);
        for (const auto& file : c.files) folder.Write(file, "0,0\n");
        ModuleConfiguration configuration = CheckModuleFolder(folder.Root(), ModuleBehaviours());
        std::string all = AllFindings(configuration);
        // The text includes the backtick on purpose: file hints use it, while hints for misspelt
        // keys put the name in single quotes.
        if (c.hint.empty())
            EXPECT_EQ(all.find("did you mean `"), std::string::npos) << all;
        else
            EXPECT_NE(all.find(c.hint), std::string::npos) << all;
    }
}

// Two files in different encodings and one misspelt key: enough to check the order of the report
// and how it says each encoding was found.
TEST(ConfigurationCheck, TheReportPutsTheFindingsFirstAndNamesEachFilesEncoding) {
    TemporaryFolder folder;
    folder.Write("PluginParameters.txt",
                 "Version 1.0:shift_jis\n[SfAts.dll]\nStStopPatternTablePath = p.csv\nLnog = 3\n");
    folder.Write("p.csv",
                 "\xEF\xBB\xBF"
                 "0,0\n100,40\n");
    ModuleConfiguration configuration = CheckModuleFolder(folder.Root(), ModuleBehaviours());
    std::string report = CheckReport(configuration);
    // Heading and finding are searched as one string, so the finding must follow directly under
    // the heading.
    size_t findings = report.find("Findings:\n  error:   PluginParameters.txt:4: [SfAts.dll] Lnog: ");
    // Load accepts the folder although the check reports an error: a misspelt key does not stop
    // the module.
    size_t load = report.find("\nLoad:            accepted\n");
    // Both must be found before they are compared: npos is the largest size_t, so a missing Load
    // line would pass the comparison below.
    ASSERT_NE(findings, std::string::npos) << report;
    ASSERT_NE(load, std::string::npos) << report;
    EXPECT_LT(findings, load);
    EXPECT_NE(report.find("File:            PluginParameters.txt, read as shift_jis (named in the header line)\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("File:            p.csv, read as UTF-8 (by its byte-order mark)\n"), std::string::npos)
        << report;
    // The module's log lines stay out of a report made without the verbose option.
    EXPECT_EQ(report.find("Information: "), std::string::npos) << report;
}

// Recorder.txt decides what kind of folder it is: without it the check returns no value, otherwise
// it returns the module that was found together with the findings.
TEST(ConfigurationCheck, AFolderWithRecorderTxtIsCheckedAsARecorderFolder) {
    struct Case {
        const char* name;
        // No value means that the file is not written, which differs from an empty Recorder.txt.
        std::optional<std::string> recorder;  // Recorder.txt, none for no file
        bool moduleFound;
        std::string finding;  // a part of the one finding; empty: none
    };
    // A semicolon after the module path starts a comment, so it does not become part of the name.
    // The near-name hint works because SfAts.dll lies in each folder.
    const Case cases[] = {
        {"no Recorder.txt: a module folder", std::nullopt, false, ""},
        {"the module beside it", "Module = SfAts.dll\n", true, ""},
        {"a module in another folder", "Module = plugin/SfAts.dll ; the protection\n", true, ""},
        {"a misspelt key", "Module = SfAts.dll\nSizeLimt = 5\n", true,
         "Recorder.txt:2: the recorder reads no key 'SizeLimt' (only Module, Recording and SizeLimit); did you mean "
         "'SizeLimit'?"},
        {"a missing module with a near name", "Module = SfAt.dll\n", false,
         "that Recorder.txt names does not exist: the recorder brakes in every frame; did you mean `SfAts.dll`?"},
        {"no module named", "Recording = r.sfrec\n", false,
         "Recorder.txt: Recorder.txt: The key 'module' is missing: name the module to drive"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        // Empty files are enough for both locations: the recorder check finds them by name and
        // reports nothing about their content.
        folder.Write("SfAts.dll", "");
        folder.Write("plugin/SfAts.dll", "");
        if (c.recorder) folder.Write("Recorder.txt", *c.recorder);
        std::optional<RecorderFolder> recorder = CheckRecorderFolder(folder.Root());
        ASSERT_EQ(recorder.has_value(), c.recorder.has_value());
        // A module folder has no recorder to look at, so this case ends here.
        if (!recorder) continue;
        EXPECT_EQ(recorder->Module.has_value(), c.moduleFound);
        std::string all;
        for (const auto& finding : recorder->Findings) all += finding.Line() + "\n";
        if (c.finding.empty())
            EXPECT_EQ(all, "");
        else
            EXPECT_NE(all.find(c.finding), std::string::npos) << all;
        // In these cases errors and a missing module go together. The misspelt SizeLimt is
        // therefore a warning: the recorder still has a module to drive.
        EXPECT_EQ(recorder->HasErrors(), !c.moduleFound);
    }
}

namespace {
// An author's behaviour, first in the registry and of higher priority, that takes panel element 0.
class CabLampBehaviour : public AtsBehaviourBase {
public:
    static constexpr int32_t Priority = 1;
    // Runs before the protection's Awake and takes element 0, which WhiteLamp has unless the file
    // moves it.
    void Awake(AtsSimulationEnvironment& environment) override { environment.PanelOperations.Add("CabLamp", 0); }
};
constexpr AtsBehaviourClass CabLampFirst[] = {AtsBehaviourClass::Of<CabLampBehaviour>("CabLamp"),
                                              AtsBehaviourClass::Of<SfAts>("SfAts")};
}  // namespace

// The parameter file is correct by itself; the collision comes from the other behaviour, so it
// shows only when the behaviours are really loaded together.
TEST(ConfigurationCheck, AnElementThatAnotherBehaviourHoldsIsAnError) {
    TemporaryFolder folder;
    folder.Write("PluginParameters.txt", std::string(Good));
    folder.Write("p.csv", "0,0\n");
    CheckOptions options;
    ModuleConfiguration configuration = CheckModuleFolder(folder.Root(), CabLampFirst, options);
    // Compared in full, so any change to the wording of this message has to be made here as well.
    EXPECT_EQ(configuration.LoadError,
              "SfAts: PluginParameters.txt: The panel element 'WhiteLamp' is on element 0, which another behaviour "
              "holds ('CabLamp'); give 'WhiteLamp' a number of its own.");
    EXPECT_TRUE(CheckFails(configuration, options));
    // Set after the check has run: the configuration already holds the log lines, and the option
    // just decides whether the report prints them.
    options.Verbose = true;  // the module's own log lines
    std::string report = CheckReport(configuration, options);
    EXPECT_NE(report.find("Warning: SfAts: Awake: PanelTypes.WhiteLamp: element 0 is not registered"),
              std::string::npos)
        << report;
    // The collision appears as a load error and as a warning in the log, but counts as a single
    // error.
    EXPECT_NE(report.find("Result: 1 error"), std::string::npos) << report;
}

namespace {
// An author's behaviour that reads an optional key of its own.
class VigilanceBehaviour : public AtsBehaviourBase {
public:
    void Awake(AtsSimulationEnvironment& environment) override {
        // The value is unused. The call makes the name known to the check, and the default of 60
        // lets the load go on when the file has the key misspelt.
        environment.PluginParameters().GetParameterAsFp64OrDefault("VigilanceTimeout", 60.0);
    }
};
constexpr AtsBehaviourClass VigilanceModule[] = {AtsBehaviourClass::Of<SfAts>("SfAts"),
                                                 AtsBehaviourClass::Of<VigilanceBehaviour>("Vigilance")};
}  // namespace

// A misspelt key gets the nearest key the module asked for, spelt as the module asked for it.
TEST(ConfigurationCheck, DidYouMeanSpellsTheKeyAsTheModuleAskedForIt) {
    struct Case {
        const char* Written;
        const char* Suggested;
    };
    // The second name is in small letters with two of them swapped, and the hint still has the
    // capitals of the key as the behaviour asked for it. Lnog shows that keys of the protection
    // are suggested when another behaviour is present.
    const Case cases[] = {
        {"VigilanceTimout", "VigilanceTimeout"},
        {"vigilancetimeuot", "VigilanceTimeout"},
        {"Lnog", "Long"},  // the shipped behaviour's, as it declares it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Written);
        TemporaryFolder folder;
        folder.Write("PluginParameters.txt", std::string(Good) + c.Written + " = 30\n");
        folder.Write("p.csv", "0,0\n");
        std::string findings = AllFindings(CheckModuleFolder(folder.Root(), VigilanceModule));
        // The place, the name as written and the suggestion must form one unbroken text, so a hint
        // that belongs to another finding cannot match.
        EXPECT_NE(findings.find(std::string("PluginParameters.txt:3: [SfAts.dll] ") + c.Written +
                                ": the module reads no key of this name, so it keeps its default; did you mean '" +
                                c.Suggested + "'?"),
                  std::string::npos)
            << findings;
    }
}
