// sfats-drive: loads a module as a host does and runs Load/Dispose cycles, each
// with a run of steady frames in one protection state. Prints what it did and
// the heap allocations counted per frame and left over per cycle; exits with 1
// when a frame allocates or a cycle leaves allocations behind.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "tools/command_line/command_help.hpp"
#include "tests/support/frame_scenario.hpp"
#include "tests/support/scratch_module.hpp"
#include "host/host_module.hpp"
#include "platform/program_arguments.hpp"

namespace {
// Both counters are constant-initialized, so the operators below can already count while other
// static objects are being constructed.
std::atomic<long long> allocations{0};
std::atomic<long long> releases{0};
}  // namespace

// Counts every allocation of the program and of the module it loads (the
// program exports these, so the module's references bind to them). Never
// inlined, so that valgrind, which puts its own in their place, sees every call.
[[gnu::noinline]] void* operator new(std::size_t size) {
    // Relaxed order is enough: the counters need exact totals but order no other memory.
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure here; asking for one byte gives a
    // zero-size new a real pointer.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// The array and sized forms forward to the two basic ones, so a block is counted once whichever
// form is used.
[[gnu::noinline]] void* operator new[](std::size_t size) { return operator new(size); }
[[gnu::noinline]] void operator delete(void* p) noexcept {
    // Deleting null is legal and frees nothing; counting it would push allocations minus releases
    // below the number of live blocks.
    if (p != nullptr) releases.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept { operator delete(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {
namespace fs = std::filesystem;

constexpr std::string_view Usage =
    "usage: sfats-drive [options] MODULE\n"
    "Runs Load/Dispose cycles of MODULE, each with steady frames in one protection state,\n"
    "and counts the heap allocations per frame and those left over per cycle.\n"
    "  --help           this text\n"
    "  --version        the release of this program\n"
    "  --file PATH      a file placed next to the module; repeatable (default: a\n"
    "                   parameter file naming a four-point stop-pattern table)\n"
    "  --cycles N       Load/Dispose cycles (default 1)\n"
    "  --frames N       steady frames per cycle (default 1000)\n"
    "  --state S        idle, warning or braking (default idle)\n"
    "  --expect-state   exit with 1 unless every cycle reached the state\n"
    "The module is copied as SfAts.dll into a scratch directory with the files,\n"
    "so that the default section [SfAts.dll] applies on every system.\n";

// The number must take up the whole text: "12" gives 12, "12x" stops after 2 of 3 characters and
// is rejected, and "-1" fails on its sign. stoll itself throws for text without digits or out of
// range; main reports all of these with status 1.
long long Whole(const std::string& text) {
    size_t used = 0;
    long long value = std::stoll(text, &used);
    if (used != text.size() || value < 0) throw std::invalid_argument("Not a count: " + text);
    return value;
}

FrameScenario ScenarioNamed(std::string_view name) {
    if (name == "idle") return FrameScenario::Idle;
    if (name == "warning") return FrameScenario::Warning;
    if (name == "braking") return FrameScenario::Braking;
    throw std::invalid_argument("Unknown state " + std::string(name));
}

}  // namespace

int main(int argc, char** argv) {
    platform::ProgramArguments utf8Arguments(argc, argv);
    argc = utf8Arguments.Argc();
    argv = utf8Arguments.Argv();
    // The range starts at argv + 1 to leave out the program name. The answer comes before any
    // other parsing, so --help works without a module and even beside a wrong option.
    if (auto answered = command_line::AnswerHelpOrVersion({argv + 1, argv + argc}, "sfats-drive", Usage, std::cout))
        return *answered;
    try {
        std::string modulePath, stateName = "idle";
        std::vector<fs::path> files;
        long long cycles = 1, frames = 1000;
        bool expectState = false;
        for (int i = 1; i < argc; ++i) {
            std::string_view argument = argv[i];
            // Takes the next argument and moves i past it, so the loop does not read it again as
            // an option or as the module. For "--cycles 3 x.dll" it returns "3", and the next turn
            // sees x.dll.
            auto value = [&]() -> std::string {
                if (i + 1 >= argc) throw std::invalid_argument("Missing value after " + std::string(argument));
                return argv[++i];
            };
            if (argument == "--file") {
                files.push_back(platform::PathFromUtf8(value()));
            } else if (argument == "--cycles") {
                cycles = Whole(value());
            } else if (argument == "--frames") {
                frames = Whole(value());
            } else if (argument == "--state") {
                stateName = value();
            } else if (argument == "--expect-state") {
                expectState = true;
            } else if (!argument.empty() && argument[0] == '-') {
                throw std::invalid_argument("Unknown option " + std::string(argument));
            } else {
                modulePath = std::string(argument);
            }
        }
        // A missing module gives the usage and status 2, apart from the status 1 of failed runs
        // and bad options.
        if (modulePath.empty()) {
            std::cerr << Usage;
            return 2;
        }
        // Resolved before the scratch directory is made, so a misspelt state fails without copying
        // anything.
        FrameScenario scenario = ScenarioNamed(stateName);

        // Must be declared before module: locals are destroyed in reverse order, so the library is
        // unloaded before its directory is removed. Windows does not delete a DLL that is still
        // loaded.
        ScratchModule scratch(platform::PathFromUtf8(modulePath), files);
        HostModule module(platform::Utf8OfPath(scratch.Path()));
        long long frameAllocations = 0, reached = 0, liveAfterFirst = 0, liveAfterLast = 0;
        for (long long cycle = 0; cycle < cycles; ++cycle) {
            // The library stays loaded through all cycles; only Load and Dispose repeat, so state
            // the module keeps in static storage carries over from one cycle to the next.
            module.Load();
            // A new run for each cycle starts again with time, location and both arrays at zero.
            FrameScenarioRun<HostModule> run(module, scenario);
            if (run.Start()) ++reached;
            // Read after Start, so that allocations made while starting up and reaching the state
            // are not charged to the steady frames.
            long long before = allocations.load();
            for (long long frame = 0; frame < frames; ++frame) run.Frame();
            frameAllocations += allocations.load() - before;
            module.Dispose();
            // Blocks still alive after Dispose. The first cycle is the baseline, because it
            // includes what is allocated once and kept; only a difference after later cycles
            // counts as left over. With a single cycle the two values are equal, so this check
            // needs at least two.
            long long live = allocations.load() - releases.load();
            if (cycle == 0) liveAfterFirst = live;
            liveAfterLast = live;
        }
        // Zero when either count is zero; the average below is then given as 0 instead of
        // dividing.
        long long totalFrames = cycles * frames;
        std::cout << "cycles " << cycles << ", frames per cycle " << frames << ", state " << stateName
                  << ", reached in " << reached << " of " << cycles << " cycles\n"
                  << "allocations per frame "
                  << (totalFrames ? static_cast<double>(frameAllocations) / totalFrames : 0.0)
                  << ", allocations alive after the first cycle " << liveAfterFirst << ", after the last "
                  << liveAfterLast << '\n';
        // Without --expect-state, an unreached state shows only in the printed summary and does
        // not change the exit status.
        if (expectState && reached != cycles) {
            std::cerr << "sfats-drive: the module did not reach the state " << stateName << '\n';
            return 1;
        }
        if (frameAllocations != 0) {
            std::cerr << "sfats-drive: frames allocated memory\n";
            return 1;
        }
        if (liveAfterLast != liveAfterFirst) {
            std::cerr << "sfats-drive: Load/Dispose cycles leave allocations behind\n";
            return 1;
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "sfats-drive: " << error.what() << '\n';
        return 1;
    }
}
