// motor-noise-render: renders a motor noise to a wave file without the
// simulator. The model is loaded from a definition file and a sound list as a
// behaviour would load it, driven by a run of Position over time, and mixed
// by the software audio device.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "motor_noise/ats_motor_noise.hpp"
#include "motor_noise/ats_motor_noise_importer.hpp"
#include "offline_renderer.hpp"
#include "platform/file_system.hpp"
#include "platform/software_audio_device.hpp"
#include "tools/command_line/command_help.hpp"
#include "wave_writer.hpp"
#include "platform/program_arguments.hpp"

namespace {
using namespace motor_noise_render;

const char* const Usage = R"(usage: motor-noise-render [options] DEFINITION SOUND-LIST SECTION OUTPUT.wav

Renders the motor noise of DEFINITION with the tracks of section SECTION of
SOUND-LIST into OUTPUT.wav (16-bit PCM).

Position over time, one of:
  --ramp FROM:TO:SECONDS   Position runs linearly from FROM to TO
  --csv FILE --column C    Position from column C (header name, or number from 1)
      --time-column T      times in seconds (without it, rows are --row-ms apart)
      --ratio-column R     DirectionMixtureRatio of each row
      --row-ms MS          time between rows without a time column (default 100)
Options:
  --ratio R       DirectionMixtureRatio where no column gives it (default 1)
  --volume V      master volume of the model (default 1)
  --seconds S     length of the render (default: the length of the run)
  --rate HZ       output sample rate (default 44100)
  --channels N    1 or 2 (default 2)
  --frame-ms MS   how often the model updates (default 16.667)
  --quiet         no progress bar and no summary
  --help          this text
  --version       the release of this program
)";

// Holds the command line as given. An empty string means that the option is absent, which Parse
// and RunOf rely on to choose between ramp and CSV. The numbers stay doubles so that Parse can
// refuse a fractional rate or channel count before Run narrows them to integers.
struct Arguments {
    std::vector<std::string> Positional;
    std::string Ramp, Csv, Column, TimeColumn, RatioColumn;
    // FrameMs starts at 1000 / 60, about 16.667 ms, which is sixty model updates a second.
    double RowMs = 100.0, Ratio = 1.0, Volume = 1.0, Seconds = 0.0, Rate = 44100.0, Channels = 2.0,
           FrameMs = 1000.0 / 60.0;
    bool Quiet = false;
};

// Raises the error that main turns into a message on stderr and exit code 1. As it never returns,
// callers need no return statement or else branch after it.
[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

double NumberOf(const std::string& option, const std::string& text) {
    // strtod stops at the first character it cannot use, so end must reach the end of the text:
    // "12ms" stops after two characters and is refused. Empty text needs its own test, because
    // there end equals the end of the text as well. isfinite refuses "inf" and "nan", which strtod
    // accepts.
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value))
        Fail(option + " needs a number, not '" + text + "'.");
    return value;
}

// Goes through the arguments once; an option given twice keeps its last value. Checks that depend
// on the whole line, such as the number of positional arguments, wait until the loop has ended.
Arguments Parse(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        // Advances i past the value, so the loop does not take it for an option of its own. The
        // value may start with a dash, which lets "--ramp -5:5:10" begin at a negative Position.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Fail(option + " needs a value.");
            return argv[++i];
        };
        if (option == "--ramp") {
            arguments.Ramp = value();
        } else if (option == "--csv") {
            arguments.Csv = value();
        } else if (option == "--column") {
            arguments.Column = value();
        } else if (option == "--time-column") {
            arguments.TimeColumn = value();
        } else if (option == "--ratio-column") {
            arguments.RatioColumn = value();
        } else if (option == "--row-ms") {
            arguments.RowMs = NumberOf(option, value());
        } else if (option == "--ratio") {
            arguments.Ratio = NumberOf(option, value());
        } else if (option == "--volume") {
            arguments.Volume = NumberOf(option, value());
        } else if (option == "--seconds") {
            arguments.Seconds = NumberOf(option, value());
        } else if (option == "--rate") {
            arguments.Rate = NumberOf(option, value());
        } else if (option == "--channels") {
            arguments.Channels = NumberOf(option, value());
        } else if (option == "--frame-ms") {
            arguments.FrameMs = NumberOf(option, value());
        } else if (option == "--quiet") {
            arguments.Quiet = true;
        } else if (option.size() > 1 && option[0] == '-') {
            // A lone "-" does not come here: the size test lets it through as a positional
            // argument.
            Fail("Unknown option " + option + ".");
        } else {
            arguments.Positional.push_back(option);
        }
    }
    if (arguments.Positional.size() != 4) Fail("Give DEFINITION, SOUND-LIST, SECTION and OUTPUT.wav.");
    // The two sides are equal when both options are missing and when both are given, so exactly
    // one source of Position gets past this line.
    if (arguments.Ramp.empty() == arguments.Csv.empty()) Fail("Give either --ramp or --csv.");
    // floor changes any number with a fraction, so 44100.5 is refused here instead of being cut to
    // 44100 by the cast in Run.
    if (arguments.Rate < 1000 || arguments.Rate > 384000 || arguments.Rate != std::floor(arguments.Rate))
        Fail("--rate takes a whole number from 1000 to 384000.");
    if (arguments.Channels != 1 && arguments.Channels != 2) Fail("--channels takes 1 or 2.");
    if (!(arguments.FrameMs > 0)) Fail("--frame-ms must be above 0.");
    return arguments;
}

std::string ReadFile(const std::string& path) {
    // Paths are held as UTF-8 in plain strings. Viewing the bytes as char8_t tells std::filesystem
    // so; from plain char it would assume the native narrow encoding, which on Windows need not be
    // UTF-8.
    std::ifstream in(std::filesystem::path(reinterpret_cast<const char8_t*>(path.c_str())), std::ios::binary);
    if (!in) Fail("Cannot read " + path + ".");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds the run from the one source that Parse let through. Run calls it first, so a bad ramp or
// CSV ends the program before an audio device is created.
PositionRun RunOf(const Arguments& arguments) {
    if (!arguments.Ramp.empty()) {
        std::vector<std::string> parts;
        std::stringstream stream(arguments.Ramp);
        // "0:1000:20" splits into 0, 1000 and 20. getline gives no part after a trailing colon, so
        // "0:1000:" has two parts and is refused; an empty part in the middle is left for NumberOf
        // to refuse.
        for (std::string part; std::getline(stream, part, ':');) parts.push_back(part);
        if (parts.size() != 3) Fail("--ramp takes FROM:TO:SECONDS.");
        return PositionRun::Ramp(static_cast<float>(NumberOf("--ramp", parts[0])),
                                 static_cast<float>(NumberOf("--ramp", parts[1])), NumberOf("--ramp", parts[2]),
                                 static_cast<float>(arguments.Ratio));
    }
    if (arguments.Column.empty()) Fail("--csv needs --column.");
    // The row distance is passed in seconds, so the default of 100 ms becomes 0.1.
    return PositionRun::FromCsv(ReadFile(arguments.Csv), arguments.Column, arguments.TimeColumn, arguments.RatioColumn,
                                arguments.RowMs / 1000.0, static_cast<float>(arguments.Ratio));
}

// Paths are taken from the working directory, as a command line user expects.
std::string Absolute(const std::string& path) {
    // absolute() does not need the file to exist, so a missing one is left for the code that uses
    // the path to report.
    auto absolute = std::filesystem::absolute(std::filesystem::path(reinterpret_cast<const char8_t*>(path.c_str())));
    // u8string gives UTF-8 as char8_t; copying it unit by unit keeps the encoding that ReadFile
    // and Run expect in a plain string.
    std::u8string text = absolute.u8string();
    return std::string(text.begin(), text.end());
}

// Shown once a render has taken more than half a second.
class ProgressBar {
public:
    ProgressBar(bool enabled, double seconds) : _enabled(enabled), _seconds(seconds) {}
    // Takes the finished share of the render, from 0 to 1, and redraws only when the whole
    // percentage has changed, so frequent calls cause little output.
    void operator()(double done) {
        if (!_enabled) return;
        // _last is negative only until the first drawing, so the wait applies just once; a render
        // that ends sooner leaves no bar behind.
        if (_last < 0 && std::chrono::steady_clock::now() - _begin < std::chrono::milliseconds(500)) return;
        int percent = static_cast<int>(done * 100.0);
        if (percent == _last) return;
        _last = percent;
        constexpr int Width = 40;
        // The division rounds down: 37 percent of 40 cells is 1480 / 100, so 14 are filled. done
        // must not exceed 1, which keeps Width - filled from going negative.
        int filled = percent * Width / 100;
        // The carriage return makes each drawing overwrite the one before it; the line is ended
        // only at 100 percent.
        std::fprintf(stderr, "\r[%s%s] %3d%%  %.1f of %.1f s", std::string(filled, '#').c_str(),
                     std::string(Width - filled, '-').c_str(), percent, done * _seconds, _seconds);
        if (percent == 100) std::fputc('\n', stderr);
        std::fflush(stderr);
    }

private:
    bool _enabled;
    double _seconds;
    // The percentage drawn last; -1 equals no real one, so even 0 percent counts as a change.
    int _last = -1;
    // The clock starts at construction, so the bar has to be created right before the render it
    // measures.
    std::chrono::steady_clock::time_point _begin = std::chrono::steady_clock::now();
};

// Loads the run, the sound list and the model before it opens the output file, so a failure in any
// of them leaves an existing file untouched.
int Run(const Arguments& arguments) {
    PositionRun run = RunOf(arguments);
    auto rate = static_cast<uint32_t>(arguments.Rate);
    auto channels = static_cast<uint16_t>(arguments.Channels);

    auto device = std::make_unique<platform::SoftwareAudioDevice>(rate, channels);
    // Kept as a reference because device itself is handed to Startup in the next statement, while
    // the renderer still has to reach the mixer.
    platform::SoftwareAudioDevice& mixer = *device;
    AtsMotorNoise::Startup(std::move(device));
    // Calls Cleanup however Run is left, by return or by exception. Locals are destroyed in
    // reverse order, so declaring cleanup before model and renderer makes sure both are gone by
    // then.
    struct CleanupAtExit {
        ~CleanupAtExit() { AtsMotorNoise::Cleanup(); }
    } cleanup;

    std::string soundList = Absolute(arguments.Positional[1]);
    // The importer takes a missing sound list for none; here it is a mistake.
    if (!platform::IsExistingFile(soundList)) Fail("The sound list does not exist: " + soundList);
    AtsMotorNoise model =
        AtsMotorNoiseImporter::LoadAsset(Absolute(arguments.Positional[0]), soundList, arguments.Positional[2]);
    if (model.MotorTracks().empty())
        Fail("Section " + arguments.Positional[2] + " of " + soundList + " lists no tracks.");
    model.Volume = static_cast<float>(arguments.Volume);

    OfflineRenderer renderer(model, mixer, RenderOptions{arguments.FrameMs / 1000.0, arguments.Seconds});
    // Counted before rendering because the wave header, written first, states the size of the
    // data. These are sample frames, not model updates: 441000 of them at 44100 Hz make 10
    // seconds.
    uint64_t frames = renderer.FrameCount(run);
    double seconds = static_cast<double>(frames) / rate;

    const std::string& outputPath = arguments.Positional[3];
    std::ofstream out(std::filesystem::path(reinterpret_cast<const char8_t*>(outputPath.c_str())), std::ios::binary);
    if (!out) Fail("Cannot write " + outputPath + ".");
    WriteWaveHeader(out, rate, channels, frames);

    ProgressBar progress(!arguments.Quiet, seconds);
    auto begin = std::chrono::steady_clock::now();
    // Samples go to the file as the callback receives them, behind the header. std::ref passes the
    // bar itself, so its _last is updated in place and not in a copy.
    RenderResult result = renderer.Render(
        run, [&](std::span<const int16_t> samples) { WriteWaveSamples(out, samples); }, std::ref(progress));
    // Buffered bytes may fail only when they are flushed, so the stream is tested after close. A
    // stream stays failed once a write has failed, so this one test also covers the header and all
    // the samples.
    out.close();
    if (!out) Fail("Cannot write " + outputPath + ".");
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();

    if (!arguments.Quiet) {
        // Decibels relative to full scale: a peak of 0.5 gives about -6.0. Silence is shown as
        // minus infinity without taking the logarithm of 0.
        double peak = result.Peak > 0.0f ? 20.0 * std::log10(result.Peak) : -INFINITY;
        // The factor is seconds of sound per second of work: 10 s rendered in 0.5 s print as 20x.
        // An elapsed time of 0 prints 0x, to avoid dividing by it.
        std::fprintf(stderr,
                     "%s: %.2f s of sound, %zu tracks, in %.3f s (%.0fx real time); peak %.1f dBFS, %llu samples "
                     "clipped\n",
                     outputPath.c_str(), seconds, model.MotorTracks().size(), elapsed,
                     elapsed > 0.0 ? seconds / elapsed : 0.0, peak,
                     static_cast<unsigned long long>(result.ClippedSamples));
        if (result.ClippedSamples > 0) std::fprintf(stderr, "hint: lower --volume to avoid clipping\n");
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    // Replaces argc and argv before anything reads them, so the help check, Parse and the usage
    // test at the end all see the same arguments.
    platform::ProgramArguments utf8Arguments(argc, argv);
    argc = utf8Arguments.Argc();
    argv = utf8Arguments.Argv();
    // The range leaves out the program name. An answer carries the exit code and ends the program
    // before Parse, which would otherwise demand the four positional arguments.
    if (auto answered =
            command_line::AnswerHelpOrVersion({argv + 1, argv + argc}, "motor-noise-render", Usage, std::cout))
        return *answered;
    try {
        return Run(Parse(argc, argv));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "motor-noise-render: %s\n", error.what());
        // The usage text follows the error only when no argument was given; otherwise the message
        // stands alone.
        if (argc <= 1) std::fputs(Usage, stderr);
        return 1;
    }
}
