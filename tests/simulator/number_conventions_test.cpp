/*
 * Puts a small table through the check of a module folder and looks at how its numbers read under
 * the regional settings in effect. The one test branches on SFATS_EXPECTED_DECIMAL: unset, it
 * compares the separators in the report and, where the decimal separator is a point, wants no
 * warnings; set, it compares the exact warnings.
 */
#include <gtest/gtest.h>

#include "module/module_behaviours.hpp"
#include "support/temporary_folder.hpp"
#include "support/test_support.hpp"
#include "tools/simulator/configuration_check.hpp"
#include "tools/simulator/number_conventions.hpp"

using namespace simulator;
using test_support::TemporaryFolder;

// Run by CTest a second time with LC_ALL=de_DE.UTF-8 and SFATS_EXPECTED_DECIMAL=",":
// the check shows the separators in effect and warns about every value of the
// table that the "." convention reads as another number.
TEST(NumberConventions, CheckShowsTheSeparatorsAndWarnsAboutValuesThatReadOtherwise) {
    TemporaryFolder folder;
    folder.Write("PluginParameters.txt", "[SfAts.dll]\nStStopPatternTablePath = pattern.csv\n");
    // A group separator is dropped in reading: with ',' as the decimal separator '12.5' becomes
    // 125 and '2.5E1' becomes 25E1, which is 250. The whole numbers and 1e3 read the same either
    // way and must not be warned about.
    folder.Write("pattern.csv", "0, 0\n12.5, 7.25\n300, 35\n1e3,2.5E1\n");
    ModuleConfiguration configuration = CheckModuleFolder(folder.Root(), ModuleBehaviours());
    std::string report = CheckReport(configuration);
    std::vector<std::string> warnings;
    for (const auto& finding : NumberConventionFindings(configuration)) warnings.push_back(finding.Line());

    const std::string expected = test_support::EnvironmentValue("SFATS_EXPECTED_DECIMAL");
    if (expected.empty()) {
        EXPECT_NE(report.find("Numbers:         " + NumberConventionsText()), std::string::npos) << report;
        if (NumberConventionsText().rfind("decimal separator '.'", 0) == 0) {
            EXPECT_TRUE(warnings.empty());
        }
        return;
    }
    // LC_ALL may name a locale the system does not have; the separators in effect then differ from
    // the expected ones and the warnings below could not match.
    if (NumberConventionsText().rfind("decimal separator '" + expected + "'", 0) != 0)
        GTEST_SKIP() << "the locale " << test_support::EnvironmentValue("LC_ALL") << " is not available here";
    EXPECT_NE(report.find("Numbers:         decimal separator ',', group separator '.' (the regional settings in "
                          "effect)"),
              std::string::npos)
        << report;
    const std::string settings = " with the regional settings (decimal separator ',', group separator '.'), as ";
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "pattern.csv: the value '12.5' reads as 125" + settings + "12.5 with the '.' convention",
                            "pattern.csv: the value '7.25' reads as 725" + settings + "7.25 with the '.' convention",
                            "pattern.csv: the value '2.5E1' reads as 250" + settings + "25 with the '.' convention",
                        }));
    EXPECT_NE(report.find("warning: pattern.csv: the value '12.5' reads as 125"), std::string::npos) << report;
}
