// motor-noise-tones: writes the synthetic tones of the motor-noise example.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "tools/command_line/command_help.hpp"
#include "tone_synthesis.hpp"
#include "wave_writer.hpp"
#include "platform/program_arguments.hpp"

namespace {
const char* const Usage =
    "usage: motor-noise-tones OUTPUT-DIRECTORY\n"
    "Writes the synthetic wave files that the motor-noise example's sound list names\n"
    "into OUTPUT-DIRECTORY (which must exist).\n"
    "  --help      this text\n"
    "  --version   the release of this program\n";
}  // namespace

int main(int argc, char** argv) {
    platform::ProgramArguments utf8Arguments(argc, argv);
    argc = utf8Arguments.Argc();
    argv = utf8Arguments.Argv();
    // Answered before the argument count is checked, since --help would otherwise pass for the
    // output directory.
    if (auto answered =
            command_line::AnswerHelpOrVersion({argv + 1, argv + argc}, "motor-noise-tones", Usage, std::cout))
        return *answered;
    // Exit code 2 tells a wrong call from a failed write, which gives 1.
    if (argc != 2) {
        std::fputs(Usage, stderr);
        return 2;
    }
    // Half of this rate, 11025 Hz, lies far above the highest harmonic of the example tones (3
    // times 700 Hz), so SynthesizeTone drops none.
    constexpr uint32_t SampleRate = 22050;
    try {
        // The first failure ends the loop; files written before it stay in place.
        for (const motor_noise_render::ToneRecipe& tone : motor_noise_render::ExampleTones()) {
            std::string path = std::string(argv[1]) + "/" + tone.FileName;
            motor_noise_render::WriteWaveFile(path, SampleRate, 1,
                                              motor_noise_render::SynthesizeTone(tone, SampleRate));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "motor-noise-tones: %s\n", error.what());
        return 1;
    }
    return 0;
}
