// sfats-sim: runs the protection module on a scripted line, or checks a module
// folder's configuration. See the README, section "Simulator".
#include <cstdio>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/file_system.hpp"
#include "platform/module_location.hpp"
#include "module/module_behaviours.hpp"
#include "tools/command_line/command_help.hpp"
#include "tools/simulator/check_command.hpp"
#include "tools/simulator/replay.hpp"
#include "tools/simulator/expectations.hpp"
#include "tools/simulator/run_folder.hpp"
#include "tools/simulator/run_module.hpp"
#include "tools/simulator/run_outputs.hpp"
#include "tools/simulator/scenario_parser.hpp"
#include "tools/simulator/simulation_run.hpp"
#include "tools/simulator/text_format.hpp"
#include "tools/simulator/stop_pattern_suggestion.hpp"
#include "tools/simulator/sweep_file.hpp"
#include "tools/simulator/sweep_outputs.hpp"
#include "tools/simulator/sweep_run.hpp"
#include "platform/program_arguments.hpp"

namespace fs = std::filesystem;
using namespace simulator;

namespace {
// A command line that cannot be used; the usage follows the message.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr int ExitPassed = 0;
constexpr int ExitFailed = 1;  // an expectation failed, the configuration has errors, a replay differs
constexpr int ExitError = 2;   // bad command line, scenario or recording error, module not loadable

const char* const Usage =
    "Usage:\n"
    "  sfats-sim run <scenario file> [--module <module file>] [--as <file name>] [--out <folder>] [--quiet]\n"
    "  sfats-sim check <module folder> [--module <module file>] [--strict] [--verbose]\n"
    "  sfats-sim replay <recording> [--module <module file>] [--configuration <folder>] [--out <folder>] [--quiet]\n"
    "  sfats-sim sweep <sweep file> [--module <module file>] [--out <folder>] [--jobs <n>]\n"
    "  sfats-sim suggest-table --deceleration <km/h/s> [--margin <m>] [--reaction <s>] [--step <m>]\n"
    "                          [--length <m>] [--frame-step <ms>] [--out <folder>]\n"
    "  sfats-sim [<command>] --help | --version\n"
    "\n"
    "run    drives the module through the scenario and writes the timeline, a CSV of every\n"
    "       frame, a picture and a report page (report.html, to open in a browser) into the output\n"
    "       folder (default: sfats-sim-out/<scenario name>).\n"
    "       The module: --module, else the scenario's [run] module, else SfAts.dll (or the --as\n"
    "       name) in the configuration folder, else the one beside sfats-sim. It runs as a copy\n"
    "       named as the module (MyAts.so as MyAts.dll), or as --as names it, so that it reads the\n"
    "       section [MyAts.dll] as in the vehicle. Exits with 1 when an expectation of the scenario\n"
    "       fails.\n"
    "check  reads the folder's PluginParameters.txt and stop-pattern table as the module does at\n"
    "       Load, and reports what it would reject, which numbers collide, and every line that does\n"
    "       not do what it looks like, with file:line. --module names the module file (its name is\n"
    "       the default section's; default SfAts.dll). It knows the keys of the shipped module's\n"
    "       behaviours; those of another module are not known, so keys it may not read are\n"
    "       warnings, and a module built with sfats_add_module has its own checker beside it,\n"
    "       <module>-check (MyAts-check), which knows its keys. --verbose shows the module's own\n"
    "       log lines too. A folder with Recorder.txt is checked as a recorder folder, with the\n"
    "       module it names. Exits with 1 on errors, with --strict also on warnings.\n"
    "replay drives the module (default: the recorded one) with the calls of a recording made by the\n"
    "       recorder module, writes the same outputs as run (default: sfats-sim-out/<recording name>)\n"
    "       and compares the module's results with the recorded ones: the first difference and a\n"
    "       summary per output, also as differences.csv. --configuration drives a copy of the module\n"
    "       inside a copy of that folder. Exits with 1 at a difference.\n"
    "sweep  runs the scenario of the sweep file once for every point of the grid that its [sweep]\n"
    "       axes span, on --jobs workers (default: SFATS_JOBS, else every core), the module chosen as\n"
    "       for run; writes sweep.csv, a heat map (heatmap.svg, sweep.html) and the run folder of every\n"
    "       failing point (default: sfats-sim-out/<name>).\n"
    "       Exits with 1 when a point fails an expectation or lets a train overrun a stop point.\n"
    "suggest-table writes a stop-pattern table that stops a train of the given emergency\n"
    "       deceleration before the stop point, with a sweep file that proves it (default folder:\n"
    "       sfats-sim-out/suggested-table).\n";

// The module built with this program: next to it in the build tree, else where the build put it.
fs::path DefaultModule() {
#if defined(_WIN32)
    const char* name = "SfAts.dll";
#else
    const char* name = "SfAts.so";
#endif
    // Starts from the program's own folder, not the current directory, so the module is found
    // wherever the command is started from.
    fs::path beside = fs::path(platform::ExecutableDirectory()) / ".." / "module" / name;
    if (fs::is_regular_file(beside)) return beside.lexically_normal();
#ifdef SFATS_DEFAULT_MODULE
    return fs::path(SFATS_DEFAULT_MODULE);
#else
    // Without a path from the build, the path beside the program is returned although no file was
    // found there; the caller has to cope with a missing file.
    return beside;
#endif
}

// The arguments of run and replay: one input file, the module, the output folder, --quiet.
struct RunArguments {
    std::optional<fs::path> Input, Module, Output, Configuration;
    fs::path RunAs;  // run's --as: a file name
    bool Quiet = false;
};

// Walks the arguments once, and each option that takes a value pulls the next argument through the
// value lambda. The two flags switch options on per command: replay takes --configuration and run
// takes --as, while for the other commands the same words fall through to the unknown option
// error. A word without a leading dash becomes the input, and a second one is refused.
RunArguments ParseRunArguments(const std::vector<std::string>& arguments, const std::string& command,
                               const std::string& inputName, bool takesConfiguration = false, bool takesAs = false) {
    RunArguments parsed;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Advances i past the value, so that the loop does not read it again as an option or as
        // the input. The reference argument still names the option, so a trailing --out gives
        // "--out needs a value".
        auto value = [&]() -> std::string {
            if (i + 1 >= arguments.size()) throw UsageError(argument + " needs a value");
            return arguments[++i];
        };
        if (argument == "--module")
            parsed.Module = platform::PathFromUtf8(value());
        else if (argument == "--out")
            parsed.Output = platform::PathFromUtf8(value());
        else if (argument == "--quiet")
            parsed.Quiet = true;
        else if (argument == "--as" && takesAs) {
            parsed.RunAs = platform::PathFromUtf8(value());
            // A plain name equals its own filename(): for bin/MyAts.dll, filename() gives
            // MyAts.dll, which differs, so the value is refused. The names . and .. are their own
            // filenames and need a test each.
            if (parsed.RunAs.empty() || parsed.RunAs != parsed.RunAs.filename() || parsed.RunAs == "." ||
                parsed.RunAs == "..")
                throw UsageError("--as needs a file name without a folder, such as MyAts.dll: " + arguments[i]);
        } else if (argument == "--configuration" && takesConfiguration)
            parsed.Configuration = platform::PathFromUtf8(value());
        else if (!argument.empty() && argument[0] == '-')
            throw UsageError("unknown option " + argument);
        else if (parsed.Input)
            throw UsageError("only one " + inputName + ", please: " + argument);
        else
            parsed.Input = platform::PathFromUtf8(argument);
    }
    // Past this point Input holds a value, which is why OutputFolder and the commands dereference
    // it without a test.
    if (!parsed.Input) throw UsageError(command + " needs a " + inputName);
    return parsed;
}

// The run folder: --out, else sfats-sim-out/<input's name>.
fs::path OutputFolder(const RunArguments& arguments) {
    // The default takes the input's name without folder and extension: lines/stop.scenario gives
    // sfats-sim-out/stop. Inputs of the same stem therefore share a default folder. A relative
    // path counts from the current directory.
    return fs::absolute(arguments.Output ? *arguments.Output : fs::path("sfats-sim-out") / arguments.Input->stem())
        .lexically_normal();
}

void PrintOutputFiles(const OutputFiles& files) {
    std::cout << "Timeline: " << PathText(files.Timeline) << "\n"
              << "Frames:   " << PathText(files.Frames) << "\n"
              << "Picture:  " << PathText(files.Picture) << "\n";
    // The PNG path is empty when there is no such picture; its line then stays out of the list.
    if (!files.PicturePng.empty()) std::cout << "          " << PathText(files.PicturePng) << "\n";
    std::cout << "Report:   " << PathText(files.Report) << "\n";
    std::cout << std::flush;
}

// Loads the scenario, chooses the module, drives it, judges the record and writes the outputs
// before anything is printed. An exception on the way goes up to main, which turns it into exit
// code 2; failed expectations are a normal result and give 1.
int Run(const std::vector<std::string>& arguments) {
    RunArguments parsed = ParseRunArguments(arguments, "run", "scenario file", false, true);
    const fs::path& scenarioFile = *parsed.Input;
    Scenario scenario = LoadScenario(scenarioFile);
    RunSettings settings;
    RunModule module =
        ChooseRunModule(parsed.Module, scenario.Module, scenario.Configuration, DefaultModule(), parsed.RunAs);
    settings.Module = module.File;
    // Empty without --as, in which case the command line gives the copy no name.
    settings.CopyName = parsed.RunAs;
    settings.ModuleLog = true;
    settings.ModuleOrigin = module.Origin;
    settings.Notes = module.Notes;
    settings.Output = OutputFolder(parsed);
    RunRecord run = RunScenario(scenario, settings);
    std::vector<ExpectationResult> results = EvaluateExpectations(scenario.Expectations, run);
    OutputFiles files = WriteRunOutputs(run, results);

    if (!parsed.Quiet) std::cout << TimelineText(run, results) << "\n";
    PrintOutputFiles(files);
    // Failures go to the error stream with the scenario's file and line, also under --quiet, which
    // leaves out the timeline but not the file list or the verdict.
    size_t failed = 0;
    for (const auto& result : results) {
        if (result.Passed) continue;
        ++failed;
        std::cerr << PathText(scenarioFile) << ":" << result.Source.Line
                  << ": expectation failed: " << result.Source.Text << "\n    " << result.Detail << "\n";
    }
    std::cerr << std::flush;
    // A scenario without expectations passes with exit code 0, so the message says that nothing
    // was checked. With 5 results of which 2 failed, the other branch prints "FAILED: 3 of 5
    // expectations met".
    if (results.empty())
        std::cout << "No expectations: the scenario has no [expect] section, so the run checked nothing\n";
    else
        std::cout << (failed ? "FAILED: " : "OK: ") << results.size() - failed << " of " << results.size()
                  << " expectations met\n";
    return failed ? ExitFailed : ExitPassed;
}

// Goes the way of Run, with a recording in place of the scenario. There are no expectations here,
// so the outputs and the timeline get an empty list, and the comparison with the recorded results
// decides the exit code.
int Replay(const std::vector<std::string>& arguments) {
    RunArguments parsed = ParseRunArguments(arguments, "replay", "recording", true);
    ReplaySettings settings;
    settings.Recording = *parsed.Input;
    settings.Module = parsed.Module;
    // OutputFolder needs nothing but the parsed arguments, so replay and run share the same
    // default place and rule.
    settings.Output = OutputFolder(parsed);
    settings.Configuration = parsed.Configuration;
    ReplayResult result = ReplayRecording(settings);
    OutputFiles files = WriteRunOutputs(result.Run, {}, &result);
    fs::path differences = WriteDifferences(result);
    if (!parsed.Quiet) std::cout << TimelineText(result.Run, {}) << "\n";
    PrintOutputFiles(files);
    std::cout << "Differences: " << PathText(differences) << "\n";
    // The log's path alone does not mean that a log was written, so its line is printed when the
    // file is really there.
    if (result.ModuleLog && fs::exists(*result.ModuleLog))
        std::cout << "Log:      " << PathText(*result.ModuleLog) << "\n";
    std::cout << ReplayReport(result) << std::flush;
    // First holds a value as soon as one difference was found, and a single one is enough for exit
    // code 1.
    return result.First ? ExitFailed : ExitPassed;
}

// Takes --jobs out of the list first and hands the rest to ParseRunArguments, which does not know
// that option. The module choice works as for run, with the scenario inside the sweep file
// supplying the module and configuration.
int Sweep(const std::vector<std::string>& arguments) {
    std::vector<std::string> rest;
    std::optional<unsigned> jobs;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] != "--jobs") {
            rest.push_back(arguments[i]);
            continue;
        }
        if (i + 1 >= arguments.size()) throw UsageError("--jobs needs a value");
        const std::string& value = arguments[++i];
        char* end = nullptr;
        long parsed = std::strtol(value.c_str(), &end, 10);
        // strtol stops at the first character that is no digit, so 8x leaves end at the x and is
        // refused. An empty value leaves end at the terminator and needs its own test. A number
        // too large for long comes back as the largest or smallest long and fails the range test.
        if (value.empty() || *end != '\0' || parsed < 1 || parsed > 1024)
            throw UsageError("--jobs needs a whole number from 1 to 1024, not " + value);
        jobs = static_cast<unsigned>(parsed);
    }
    RunArguments parsed = ParseRunArguments(rest, "sweep", "sweep file");
    // The shared parser accepts --quiet for each of its callers; a sweep has no timeline to leave
    // out, so the option is refused here.
    if (parsed.Quiet) throw UsageError("unknown option --quiet");
    SweepFile sweep = LoadSweepFile(*parsed.Input);
    SweepSettings settings;
    RunModule module = ChooseRunModule(parsed.Module, sweep.Base.Module, sweep.Base.Configuration, DefaultModule());
    for (const auto& note : module.Notes) std::cout << "Module:   " << note << "\n";
    settings.Module = fs::absolute(module.File).lexically_normal();
    settings.ModuleOrigin = module.Origin;
    settings.Output = OutputFolder(parsed);
    // Without --jobs the optional is empty, which leaves the number of workers to SweepJobs.
    settings.Jobs = SweepJobs(jobs);
    SweepResult result = RunSweep(sweep, settings);
    SweepOutputFiles files = WriteSweepOutputs(sweep, result);
    std::cout << SweepSummary(sweep, result) << "CSV:      " << PathText(files.Csv) << "\n"
              << "Heat map: " << PathText(files.HeatMap) << "\n"
              << "Page:     " << PathText(files.Page) << "\n";
    // Every outcome other than Passed counts as a failing point, here for the hint to the kept run
    // folders and below for the exit code. The two tests must agree, or the sweep would fail
    // without saying where to look.
    if (result.Count(SweepPoint::Outcome::Passed) != result.Points.size())
        std::cout << "Kept:     " << PathText(result.Output / "points")
                  << " (each failing point's run folder; sfats-sim run <folder>/<name>.scenario repeats it)\n";
    std::cout << std::flush;
    return result.Count(SweepPoint::Outcome::Passed) == result.Points.size() ? ExitPassed : ExitFailed;
}

// Reads the options as pairs of name and number, apart from --out, whose value is a path. The
// limits that involve two values wait until all arguments are read; only then are the rows
// computed and the table, the parameter file and the proof sweep written.
int SuggestTable(const std::vector<std::string>& arguments) {
    TableSuggestion suggestion;
    bool hasDeceleration = false;
    fs::path output = "sfats-sim-out/suggested-table";
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Each argument here needs a partner, so a last one without it is either an option lacking
        // its value or a stray word, and the leading dash tells which.
        if (i + 1 >= arguments.size())
            throw UsageError(argument[0] == '-' ? argument + " needs a value" : "unexpected " + argument);
        const std::string& value = arguments[++i];
        if (argument == "--out") {
            output = platform::PathFromUtf8(value);
            continue;
        }
        char* end = nullptr;
        double number = std::strtod(value.c_str(), &end);
        // strtod also accepts inf and nan, which isfinite refuses, and stops at trailing text such
        // as the m in 5m, which the end test refuses. This runs before the option's name is looked
        // at, so the branches below can rely on a finite number of 0 or more.
        if (value.empty() || *end != '\0' || !std::isfinite(number) || number < 0)
            throw UsageError(argument + " needs a number of 0 or more, not " + value);
        if (argument == "--deceleration") {
            // The common test lets 0 through, but a train with no deceleration does not stop, so
            // this option needs more than 0.
            if (number <= 0) throw UsageError("--deceleration needs a deceleration above 0 km/h/s, not " + value);
            suggestion.Deceleration = number;
            hasDeceleration = true;
        } else if (argument == "--margin") {
            suggestion.Margin = number;
        } else if (argument == "--reaction") {
            suggestion.Reaction = number;
        } else if (argument == "--step") {
            if (number < 1) throw UsageError("--step needs a row distance of 1 m or more, not " + value);
            suggestion.RowStep = number;
        } else if (argument == "--length") {
            suggestion.Length = number;
        } else if (argument == "--frame-step") {
            // The range and the whole-number test come before the cast, which therefore loses
            // nothing: 20 passes, while 0.5 and 20.5 are refused.
            if (number < 1 || number > 1000 || number != std::floor(number))
                throw UsageError("--frame-step needs a whole number of milliseconds from 1 to 1000, not " + value);
            suggestion.FrameStepMs = static_cast<int>(number);
        } else {
            throw UsageError("unknown option " + argument);
        }
    }
    if (!hasDeceleration) throw UsageError("suggest-table needs --deceleration <km/h/s> (the emergency brake's)");
    // Compared after the loop because the options may come in any order, and either value may
    // still be its default.
    if (suggestion.Length < suggestion.RowStep)
        throw UsageError("--length must be at least one row step (" + Fixed(suggestion.RowStep, 0) + " m)");
    // The qualified name picks the function that computes the rows, not this command of the same
    // name.
    std::vector<PatternPoint> rows = simulator::SuggestTable(suggestion);
    // A table without a single speed above 0 is refused before the output folder is prepared, so a
    // bad margin leaves an earlier suggestion in that folder untouched.
    if (std::none_of(rows.begin(), rows.end(), [](const PatternPoint& row) { return row.Speed > 0; }))
        throw UsageError("--margin " + Fixed(suggestion.Margin, 1) + " m leaves no row a distance to brake in, so the "
                         "table would allow 0 km/h everywhere: give a margin below the last row but one (--length "
                         "less --step)");
    output = fs::absolute(output).lexically_normal();
    PrepareOutputFolder(output);
    auto write = [&](const char* name, const std::string& text) {
        // Binary mode keeps the line ends exactly as the text has them on Windows too. A file that
        // cannot be opened leaves the stream in a failed state, so the test after the output
        // covers that case as well.
        std::ofstream stream(output / name, std::ios::binary);
        stream << text;
        if (!stream) throw std::runtime_error("Cannot write " + PathText(output / name));
    };
    write("stop_pattern.csv", TableText(suggestion, rows));
    // The parameters name the table by its bare file name, the same one as in the line above. The
    // module joins a relative table path to its own folder, so the two files belong together.
    write("PluginParameters.txt", ParametersText("stop_pattern.csv"));
    write("proof.sweep", ProofSweepText(suggestion, rows));
    std::cout << "distance m, speed km/h\n";
    for (const auto& row : rows) std::cout << SweepNumber(row.Distance) << ", " << SweepNumber(row.Speed) << "\n";
    std::cout << "Table:      " << PathText(output / "stop_pattern.csv") << "\n"
              << "Parameters: " << PathText(output / "PluginParameters.txt") << "\n"
              << "Proof:      " << PathText(output / "proof.sweep") << " (sfats-sim sweep runs it)\n"
              << std::flush;
    return ExitPassed;
}

int Check(const std::vector<std::string>& arguments) {
    try {
        // Exit code and output come from the shared check command, which the separate checker of a
        // module calls too. Its usage error is turned into this program's UsageError, so that main
        // adds the hint to --help; other exceptions pass through unchanged.
        return RunCheckCommand(arguments, CheckedModule{ModuleCopyName, ModuleBehaviours(), "sfats-sim check"},
                               std::cout);
    } catch (const CheckUsageError& error) {
        throw UsageError(error.what());
    }
}
}  // namespace

int main(int argc, char** argv) {
    // Replaces argc and argv before anything reads them, since the commands pass their file
    // arguments to PathFromUtf8. The object stays alive until main ends, and the vector below
    // holds copies of the strings.
    platform::ProgramArguments utf8Arguments(argc, argv);
    argc = utf8Arguments.Argc();
    argv = utf8Arguments.Argv();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // No arguments and the word help both print the usage, but a bare call counts as a bad command
    // line and exits with 2, while help exits with 0.
    if (arguments.empty() || arguments[0] == "help") {
        std::cout << Usage;
        return arguments.empty() ? ExitError : ExitPassed;
    }
    // A leading option means that no command was given: it stays in the list, so that --help or
    // --version can still be answered below. A command word is taken off, and the commands see
    // just their own arguments.
    std::string command = arguments[0][0] == '-' ? "" : arguments[0];
    if (!command.empty()) arguments.erase(arguments.begin());
    // Asked before the command runs, so that run --help works without a scenario file.
    if (auto answered = command_line::AnswerHelpOrVersion(
            arguments, command.empty() ? "sfats-sim" : "sfats-sim " + command, Usage, std::cout))
        return *answered;
    // The commands report bad input by throwing, and this is the one place that turns exceptions
    // into exit code 2. UsageError has to be caught first: it derives from std::exception, whose
    // handler would swallow it and leave out the hint.
    try {
        if (command == "run") return Run(arguments);
        if (command == "check") return Check(arguments);
        if (command == "replay") return Replay(arguments);
        if (command == "sweep") return Sweep(arguments);
        if (command == "suggest-table") return SuggestTable(arguments);
        throw UsageError("unknown command " + command);
    } catch (const UsageError& error) {
        // The one line that says what is wrong, not buried under the whole usage.
        std::cerr << "sfats-sim: " << error.what() << "\nRun 'sfats-sim --help' for the usage.\n";
        return ExitError;
    } catch (const std::exception& error) {
        std::cerr << "sfats-sim: " << error.what() << "\n";
        return ExitError;
    }
}
