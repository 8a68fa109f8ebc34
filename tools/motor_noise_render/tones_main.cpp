// motor-noise-tones: writes the synthetic tones of the motor-noise example.
#include <cstdio>
#include <exception>
#include <string>

#include "tone_synthesis.hpp"
#include "wave_writer.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: motor-noise-tones OUTPUT-DIRECTORY\n");
        return 2;
    }
    constexpr uint32_t SampleRate = 22050;
    try {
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
