#include <gtest/gtest.h>

#include "support/temporary_folder.hpp"
#include "tools/simulator/configuration_check.hpp"

using namespace simulator;
using test_support::TemporaryFolder;

namespace {
std::vector<std::string> Texts(const ModuleConfiguration& configuration, Finding::Level level) {
    std::vector<std::string> texts;
    for (const auto& finding : configuration.Findings)
        if (finding.Severity == level) texts.push_back(finding.Text);
    return texts;
}

bool AnyContains(const std::vector<std::string>& texts, const std::string& part) {
    for (const auto& text : texts)
        if (text.find(part) != std::string::npos) return true;
    return false;
}
}  // namespace

TEST(ConfigurationCheck, ReportsCollisionsMovedNumbersAndUnreadKeys) {
    TemporaryFolder folder;
    folder.Write("PluginParameters.txt",
                 "[SfAts.dll]\nStStopPatternTablePath = pattern.csv\n"
                 "RedLamp = 0\n"        // onto WhiteLamp's element
                 "LineA4 = 300\n"       // outside the array
                 "Chime = 7\n"
                 "Long = 55\n"          // onto SpeedLimitImmediately
                 "Lnog = 3\n"           // a misspelt name
                 "[SfAts.so]\nLong = 4\n");
    folder.Write("pattern.csv", "0, 0\n100, 40\n50, 30\n");
    ModuleConfiguration configuration = CheckModuleFolder(folder.Root());

    EXPECT_EQ(ModuleConfiguration::NumberOf(configuration.Sound, "Chime", -1), 7);
    EXPECT_FALSE(configuration.Panel[1].Registered);  // RedLamp
    EXPECT_EQ(configuration.KindsOfBeacon(55), (std::vector<std::string>{"Long", "SpeedLimitImmediately"}));
    EXPECT_TRUE(configuration.KindsOfBeacon(0).empty());
    EXPECT_TRUE(configuration.StopPattern.empty());  // refused: its distances do not ascend

    auto warnings = Texts(configuration, Finding::Level::Warning);
    auto errors = Texts(configuration, Finding::Level::Error);
    EXPECT_TRUE(AnyContains(errors, "PanelTypes.RedLamp and PanelTypes.WhiteLamp share element 0: the module fails at Load"))
        << testing::PrintToString(errors);
    // Load fails at the first of the two: the table is read before the elements are named.
    EXPECT_EQ(configuration.LoadError,
              "Pattern: pattern.csv: Row 50: The distances must ascend from row to row; 50 follows 100.");
    EXPECT_TRUE(AnyContains(errors, "PanelTypes.LineA4 is set to 300, outside the host's array")) << testing::PrintToString(errors);
    EXPECT_TRUE(AnyContains(warnings, "beacon kinds Long and SpeedLimitImmediately share the host number 55"));
    EXPECT_TRUE(AnyContains(warnings, "the key 'lnog' in [sfats.dll] is not one the module reads"));
    EXPECT_TRUE(AnyContains(warnings, "the section [sfats.so] is ignored"));
    EXPECT_TRUE(AnyContains(errors, "the stop-pattern table fails at Load: Pattern: pattern.csv: Row 50: The distances "
                                    "must ascend from row to row; 50 follows 100."))
        << testing::PrintToString(errors);
    EXPECT_TRUE(configuration.HasErrors());

    std::string report = CheckReport(configuration);
    EXPECT_NE(report.find("RedLamp 0 (set) (not registered)"), std::string::npos) << report;
    EXPECT_NE(report.find("AtsStorage: ReadText: Load: "), std::string::npos) << report;  // the module's own log
}

TEST(ConfigurationCheck, ReportsWhatLoadRejects) {
    struct Case {
        const char* name;
        std::string parameters;
        std::string pattern;
        bool loadRejects;     // the module's own Load fails
        std::string finding;  // an error or warning that names the cause
    };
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
         "has no section [sfats.dll]"},
        {"element outside the array", "[SfAts.dll]\nStStopPatternTablePath = p.csv\nBell = 256\n", "0,0\n", true,
         "SoundTypes.Bell is set to 256"},
        {"two sound elements on one number", "[SfAts.dll]\nStStopPatternTablePath = p.csv\nChimeRight = 21\n", "0,0\n",
         true, "The sound elements 'ChimeLeft' and 'ChimeRight' are both on element 21"},
        {"table written far to near", "[SfAts.dll]\nStStopPatternTablePath = p.csv\n", "800,110\n400,80\n0,0\n", true,
         "Pattern: p.csv: Row 400: The distances must ascend from row to row; 400 follows 800."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryFolder folder;
        folder.Write("PluginParameters.txt", c.parameters);
        if (!c.pattern.empty()) folder.Write("p.csv", c.pattern);
        ModuleConfiguration configuration = CheckModuleFolder(folder.Root());
        EXPECT_EQ(configuration.LoadError.has_value(), c.loadRejects);
        if (!c.finding.empty()) {
            std::string all = configuration.LoadError.value_or("");
            for (const auto& finding : configuration.Findings) all += "\n" + finding.Text;
            EXPECT_NE(all.find(c.finding), std::string::npos) << all;
        }
        EXPECT_TRUE(configuration.HasErrors());
        EXPECT_NE(CheckReport(configuration).find("Load:            rejected: "), std::string::npos);
    }
}
