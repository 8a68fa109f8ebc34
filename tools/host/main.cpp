// sfats-host: loads a module by path as a host does and drives it through a
// short scripted run, printing the handles, lamps and sounds it returns.
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/program_arguments.hpp"
#include "base/ats_module.hpp"
#include "tools/command_line/command_help.hpp"
#include "host/host_module.hpp"
#include "tools/host/host_script.hpp"
#include "recording/recorder.hpp"
#include "tools/simulator/module_configuration.hpp"

namespace {
// The defaults quoted here repeat the initial values in HostScript (250 frames, 20 ms, every 25th
// frame, spec 8,5,2,7,6, initial position 0), so a change to one must be made in both. main also
// prints this text, to the error stream, when the command line names no module.
constexpr std::string_view Usage =
    "usage: sfats-host [options] MODULE\n"
    "Loads MODULE (a protection module file) by path as a host does and drives it through\n"
    "Load, SetVehicleSpec, Initialize, the frames with the given events, and Dispose,\n"
    "printing the handles, lamps and sounds it returns, and a line each time the handles it\n"
    "returns start or stop differing from the driver's.\n"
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
    "                        beacon (type,signal,distance,optional); or panel=E,V: the cab sets\n"
    "                        panel element E (0 to 255) to V, which stays until the module or a\n"
    "                        later event writes it (line A4: panel=242,1); repeatable\n"
    "                        keys by name or number: S 0, A1 1, A2 2, B1 3, B2 4, C1 5, C2 6,\n"
    "                        D 7, E 8, F 9, G 10, H 11, I 12, J 13, K 14, L 15 (keydown=S)\n"
    "  --show panel=E,...|sound=E,...\n"
    "                        the elements each printed frame shows; repeatable (default: the\n"
    "                        panel and sound elements of the module's PluginParameters.txt, of\n"
    "                        the module that Recorder.txt names when MODULE is the recorder)\n"
    "Exit status: 0 after Dispose, 1 when the module cannot be loaded, 2 for a bad command line.\n";

// A command line that cannot be used.
struct UsageError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// Converts the value of a numeric option. A minus sign is accepted and no range is checked, so -5
// comes back as -5. Each failure leaves as a UsageError, which main turns into exit status 2.
int32_t WholeArgument(const std::string& text) {
    size_t used = 0;
    int value = 0;
    try {
        value = std::stoi(text, &used);
    } catch (const std::exception&) {
        // std::stoi throws for text that does not start with a number and for a number too large
        // for an int; both are rethrown so that the message shows what was typed.
        throw UsageError("Not a whole number: " + text);
    }
    // std::stoi stops at the first character it cannot use, so 25x gives 25 with used at 2 of 3
    // characters; comparing the lengths refuses it.
    if (used != text.size()) throw UsageError("Not a whole number: " + text);
    return value;
}

// The module whose configuration tells the elements: MODULE, or the one its
// Recorder.txt names when MODULE is the recorder beside it.
std::filesystem::path ConfiguredModule(const std::string& modulePath) {
    std::filesystem::path module = platform::PathFromUtf8(modulePath);
    if (!std::filesystem::exists(module.parent_path() / recording::RecorderSettings::FileName)) return module;
    try {
        // RecorderSettings::Read takes no path, so the module path that AtsModule holds is pointed
        // at MODULE first. It has to be cleared on both ways out, after the read and in the catch,
        // or later code in this process would still find it set.
        AtsModule::SetModulePath(platform::Utf8OfPath(std::filesystem::absolute(module)));
        std::string driven = recording::RecorderSettings::Read().Module;
        AtsModule::SetModulePath(std::nullopt);
        std::filesystem::path target = platform::PathFromUtf8(driven);
        std::error_code error;
        // When Recorder.txt names MODULE itself, equivalent finds the same file and MODULE is
        // kept. The overload with an error code returns false instead of throwing when the two
        // cannot be compared, and the driven path is then returned.
        if (!driven.empty() && !std::filesystem::equivalent(target, module, error)) return target;
    } catch (const std::exception&) {
        // Settings that cannot be read do not end the program: the path is cleared and MODULE's
        // own configuration is used.
        AtsModule::SetModulePath(std::nullopt);
    }
    return module;
}

// The panel and sound elements the module's configuration gives, by name.
std::vector<ShownElement> ConfiguredElements(const std::string& modulePath) {
    simulator::ModuleConfiguration configuration = simulator::ReadModuleConfiguration(ConfiguredModule(modulePath));
    std::vector<ShownElement> shown;
    // Numbers that are not registered or lie outside 0 to AtsArrayLength - 1 are dropped. The
    // first field of ShownElement keeps the two kinds apart: false for panel, true for sound.
    for (const auto& number : configuration.Panel)
        if (number.Registered && number.Number >= 0 && number.Number < AtsArrayLength)
            shown.push_back({false, number.Number, number.Name});
    for (const auto& number : configuration.Sound)
        if (number.Registered && number.Number >= 0 && number.Number < AtsArrayLength)
            shown.push_back({true, number.Number, number.Name});
    return shown;
}
}  // namespace

int main(int argc, char** argv) {
    platform::ProgramArguments utf8Arguments(argc, argv);
    argc = utf8Arguments.Argc();
    argv = utf8Arguments.Argv();
    // Answered before the options are parsed, so these requests need no MODULE; an empty result
    // means neither was asked for and the run goes on.
    if (auto answered = command_line::AnswerHelpOrVersion({argv + 1, argv + argc}, "sfats-host", Usage, std::cout))
        return *answered;
    HostScript script;
    std::string modulePath;
    bool shown = false;
    try {
        for (int i = 1; i < argc; ++i) {
            std::string_view argument = argv[i];
            // Takes the next argument as the option's value and moves i onto it, so the loop does
            // not read it again as an option or a module. A leading dash does not matter here,
            // which lets --initial -1 through.
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw UsageError("Missing value after " + std::string(argument));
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
            } else if (argument == "--show") {
                for (auto& element : ParseShownElements(value())) script.Show.push_back(element);
                shown = true;
            } else if (!argument.empty() && argument[0] == '-') {
                throw UsageError("Unknown option " + std::string(argument));
            } else if (modulePath.empty()) {
                modulePath = std::string(argument);
            } else {
                throw UsageError("More than one module given");
            }
        }
        // Checked after the loop because --frames may follow --event: in --event 300:horn=0
        // --frames 400 the event fits only once both have been read.
        CheckEventsWithinFrames(script);
    } catch (const std::invalid_argument& error) {
        // UsageError derives from std::invalid_argument, the type the event and element parsers
        // throw, so one handler gives them all exit status 2.
        std::cerr << "sfats-host: " << error.what() << '\n';
        return 2;
    }
    if (modulePath.empty()) {
        std::cerr << Usage;
        return 2;
    }
    try {
        // Read even when --show was given, because the names for the chosen elements come from
        // here too.
        std::vector<ShownElement> configured = ConfiguredElements(modulePath);
        if (!shown) script.Show = configured;
        // Elements from --show may have no name yet. The first configured entry of the same kind
        // and number with a name supplies it; an element without a match is still shown, unnamed.
        for (auto& element : script.Show)
            for (const auto& named : configured)
                if (element.Name.empty() && named.Sound == element.Sound && named.Element == element.Element)
                    element.Name = named.Name;
        HostModule module(modulePath);
        std::cout << "Module: " << modulePath << '\n';
        RunHostScript(module, script, std::cout);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "sfats-host: " << error.what() << '\n';
        return 1;
    }
}
