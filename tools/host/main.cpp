// sfats-host: loads a module by path as a host does and drives it through a
// short scripted run, printing the handles, lamps and sounds it returns.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "tools/command_line/command_help.hpp"
#include "tools/host/host_module.hpp"
#include "tools/host/host_script.hpp"
#include "platform/program_arguments.hpp"

namespace {
constexpr std::string_view Usage =
    "usage: sfats-host [options] MODULE\n"
    "Loads MODULE (a protection module file) by path as a host does and drives it through\n"
    "Load, SetVehicleSpec, Initialize, the frames with the given events, and Dispose,\n"
    "printing the handles, lamps and sounds it returns.\n"
    "  --help                this text\n"
    "  --version             the release of this program\n"
    "  --frames N            number of frames (default 250)\n"
    "  --step MS             milliseconds per frame (default 20)\n"
    "  --print-every N       print every n-th frame (default 25)\n"
    "  --spec B,P,ATS,B67,C  vehicle data: brake and power notches, ATS and B67 notches, cars (default 8,5,2,7,6)\n"
    "  --initial N           initial handle position for Initialize (default 0)\n"
    "  --event FRAME:NAME[=A,B,...]\n"
    "                        a host call before that frame: power, brake, reverser, keydown,\n"
    "                        keyup, horn, signal (one value), dooropen, doorclose,\n"
    "                        beacon (type,signal,distance,optional); repeatable\n";

int32_t WholeArgument(const std::string& text) {
    size_t used = 0;
    int value = std::stoi(text, &used);
    if (used != text.size()) throw std::invalid_argument("Not a whole number: " + text);
    return value;
}
}  // namespace

int main(int argc, char** argv) {
    platform::ProgramArguments utf8Arguments(argc, argv);
    argc = utf8Arguments.Argc();
    argv = utf8Arguments.Argv();
    if (auto answered = command_line::AnswerHelpOrVersion({argv + 1, argv + argc}, "sfats-host", Usage, std::cout))
        return *answered;
    try {
        HostScript script;
        std::string modulePath;
        for (int i = 1; i < argc; ++i) {
            std::string_view argument = argv[i];
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw std::invalid_argument("Missing value after " + std::string(argument));
                return argv[++i];
            };
            if (argument == "--frames") {
                script.Frames = WholeArgument(value());
            } else if (argument == "--step") {
                script.StepMilliseconds = WholeArgument(value());
            } else if (argument == "--print-every") {
                script.PrintEvery = WholeArgument(value());
            } else if (argument == "--spec") {
                script.Spec = ParseVehicleSpec(value());
            } else if (argument == "--initial") {
                script.InitialHandlePosition = WholeArgument(value());
            } else if (argument == "--event") {
                script.Events.push_back(ParseHostEvent(value()));
            } else if (!argument.empty() && argument[0] == '-') {
                throw std::invalid_argument("Unknown option " + std::string(argument));
            } else if (modulePath.empty()) {
                modulePath = std::string(argument);
            } else {
                throw std::invalid_argument("More than one module given");
            }
        }
        if (modulePath.empty()) {
            std::cerr << Usage;
            return 2;
        }
        HostModule module(modulePath);
        std::cout << "Module: " << modulePath << '\n';
        RunHostScript(module, script, std::cout);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "sfats-host: " << error.what() << '\n';
        return 1;
    }
}
