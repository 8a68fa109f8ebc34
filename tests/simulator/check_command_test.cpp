/*
 * Runs the check command on a temporary folder with its output caught in a string stream, then
 * looks at the return value, the note about another module's checker, and the exceptions for bad
 * arguments. The folder is valid for the names tried, so a run differs from the next in its
 * checker and its --module argument alone.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "module/module_behaviours.hpp"
#include "support/temporary_folder.hpp"
#include "tools/simulator/check_command.hpp"

using namespace simulator;
using test_support::TemporaryFolder;

TEST(CheckCommand, ACheckerNamesTheCheckerOfAnotherModule) {
    TemporaryFolder folder;
    // Each name's section, the default one of the name checked.
    std::string parameters;
    // A run with --module needs a section for that name. With one for each name the status stays
    // 0, and the note is the sole difference between cases.
    for (const char* section : {"SfAts.dll", "SfAts.so", "MyAts.dll", "MyAts.so"})
        parameters += std::string("[") + section + "]\nStStopPatternTablePath = p.csv\n";
    folder.Write("PluginParameters.txt", parameters);
    folder.Write("p.csv", "0,0\n100,40\n");
    const CheckedModule shipped{"SfAts.dll", ModuleBehaviours(), "sfats-sim check"};
    const CheckedModule own{"MyAts.dll", ModuleBehaviours(), "MyAts-check"};
    struct Case {
        const CheckedModule* Checker;
        const char* Module;  // --module; empty: none
        const char* Note;    // the checker the report names first; empty: no note
    };
    // The note depends on the module name without folder and extension, in any letter case. The
    // name it gives is built from the module: SfAts.dll yields SfAts-check, not the shipped
    // checker's own "sfats-sim check".
    const Case cases[] = {
        {&shipped, "", ""},
        {&shipped, "SfAts.dll", ""},
        {&shipped, "sfats.so", ""},  // the same module's Linux build
        {&shipped, "MyAts.dll", "MyAts-check"},
        {&shipped, "vehicle/ats/MyAts.dll", "MyAts-check"},
        {&own, "", ""},
        {&own, "MyAts.so", ""},
        {&own, "SfAts.dll", "SfAts-check"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Checker->Checker + " --module " + c.Module);
        std::vector<std::string> arguments = {folder.Directory()};
        if (*c.Module) arguments.insert(arguments.end(), {"--module", c.Module});
        std::ostringstream out;
        int status = RunCheckCommand(arguments, *c.Checker, out);
        std::string report = out.str();
        EXPECT_EQ(status, 0) << report;
        if (*c.Note) {
            // rfind with position 0 matches at the start alone, so the note must open the report;
            // in the other branch it may stand nowhere.
            EXPECT_EQ(report.rfind("Note: ", 0), 0u) << report;
            EXPECT_NE(report.find(std::string("check with its own checker, ") + c.Note + " (" + c.Note + ".exe"),
                      std::string::npos)
                << report;
        } else {
            EXPECT_EQ(report.find("Note: "), std::string::npos) << report;
        }
    }
}

TEST(CheckCommand, ABadCommandLineIsAUsageError) {
    TemporaryFolder folder;
    const CheckedModule module{"MyAts.dll", ModuleBehaviours(), "MyAts-check"};
    // In order: no folder, two folders, an option without its value, and an unknown option.
    const std::vector<std::vector<std::string>> lines = {
        {},
        {folder.Directory(), folder.Directory()},
        {folder.Directory(), "--module"},
        {folder.Directory(), "--verbose-ish"},
    };
    for (const auto& arguments : lines) {
        std::ostringstream out;
        EXPECT_THROW(RunCheckCommand(arguments, module, out), CheckUsageError) << testing::PrintToString(arguments);
    }
    std::ostringstream out;
    // A well-formed command line whose folder does not exist fails too, here expected as a
    // std::runtime_error.
    EXPECT_THROW(RunCheckCommand({folder.Path("missing")}, module, out), std::runtime_error);
    EXPECT_EQ(CheckerOf("SfAtsExample"), "SfAtsExample-check");
    EXPECT_EQ(CheckerOf("MyAts.dll"), "MyAts-check");
}
