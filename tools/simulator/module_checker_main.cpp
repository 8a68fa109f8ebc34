// <module>-check: the check command of `sfats-sim check` for one module built
// with sfats_add_module, linked with that module's registry, so that the keys
// its own behaviours read count as read. The build names the module
// (SFATS_CHECKED_MODULE, "MyAts") for its usage, the default section and its advice.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "module/module_behaviours.hpp"
#include "platform/program_arguments.hpp"
#include "tools/command_line/command_help.hpp"
#include "tools/simulator/check_command.hpp"

namespace {
const std::string Module = SFATS_CHECKED_MODULE;
const std::string Program = simulator::CheckerOf(Module);

std::string Usage() {
    return "Usage:\n"
           "  " +
           Program +
           " <module folder> [--module <module file>] [--strict] [--verbose]\n"
           "  " +
           Program +
           " --help | --version\n"
           "\n"
           "Checks the folder's PluginParameters.txt and stop-pattern table for the module " +
           Module +
           ".dll as\n"
           "sfats-sim check does for the shipped module, with the behaviours of " +
           Module +
           ": it loads them\n"
           "in-process, so the keys they read count as read and every other key of [" +
           Module +
           ".dll] is\n"
           "reported. --module names the module file (its name is the default section's; default\n" +
           Module + ".dll). Exits with 1 on errors, with --strict also on warnings, 2 on a bad command line.\n";
}
}  // namespace

int main(int argc, char** argv) {
    platform::ProgramArguments utf8Arguments(argc, argv);
    std::vector<std::string> arguments(utf8Arguments.Argv() + 1, utf8Arguments.Argv() + utf8Arguments.Argc());
    const std::string usage = Usage();
    if (auto answered = command_line::AnswerHelpOrVersion(arguments, Program, usage, std::cout)) return *answered;
    try {
        return simulator::RunCheckCommand(arguments, {Module + ".dll", ModuleBehaviours(), Program}, std::cout);
    } catch (const simulator::CheckUsageError& error) {
        std::cerr << Program << ": " << error.what() << "\n\n" << usage;
    } catch (const std::exception& error) {
        std::cerr << Program << ": " << error.what() << "\n";
    }
    return 2;
}
