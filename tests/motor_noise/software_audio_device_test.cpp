/*
 * Renders short computed signals through the software mixer and compares the output with known
 * values. The helpers turn float samples into a 16-bit buffer on a device and pull a stretch of
 * mixed output from that device. Each pull moves the playing buffers forward, so the order of
 * play, render, seek and stop calls within a test decides which samples come next. Later tests
 * cover the accepted formats, the limits and what happens when a buffer or its device is
 * destroyed.
 */
#include <gtest/gtest.h>

#include "motor_noise_test_support.hpp"
#include "platform/software_audio_device.hpp"

using namespace motor_noise_test;
using platform::AudioBufferDescription;
using platform::AudioWaveFormat;
using platform::SoftwareAudioDevice;

namespace {
// The block is one frame in bytes: stereo at 16 bits gives 2 * 16 / 8 = 4, and at 22050 Hz a byte
// rate of 88200. The division truncates, so mono at 12 bits gives 1.
AudioWaveFormat Format(uint16_t channels, uint32_t rate, uint16_t bits = 16, uint16_t tag = 1) {
    uint16_t block = static_cast<uint16_t>(channels * bits / 8);
    return AudioWaveFormat{tag, channels, rate, rate * block, block, bits};
}

// A secondary buffer filled with 16-bit samples.
std::unique_ptr<platform::AudioBuffer> Buffer(SoftwareAudioDevice& device, const std::vector<float>& samples,
                                              uint16_t channels, uint32_t rate) {
    std::vector<uint8_t> bytes = Pcm16(samples);
    auto buffer = device.CreateSoundBuffer(AudioBufferDescription{
        MotorAudio::SecondaryBufferFlags, static_cast<uint32_t>(bytes.size()), Format(channels, rate)});
    EXPECT_TRUE(buffer->Write(0, bytes, platform::AudioLockEntireBuffer));
    return buffer;
}

std::vector<float> Sine(double frequency, uint32_t rate, double seconds, float amplitude = 0.5f) {
    std::vector<float> samples(static_cast<size_t>(std::lround(rate * seconds)));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / rate));
    return samples;
}

std::vector<float> Render(SoftwareAudioDevice& device, double seconds) {
    // The output holds one float per channel and frame. Rounding keeps a product that falls just
    // under a whole number from losing a frame.
    std::vector<float> out(static_cast<size_t>(std::lround(seconds * device.OutputSampleRate())) *
                           device.OutputChannels());
    device.Render(out);
    return out;
}
}  // namespace

TEST(SoftwareAudioDevice, ResamplesToTheBufferFrequency) {
    SoftwareAudioDevice device(44100, 1);
    // One second holds 441 whole cycles, so the loop joins without a phase jump that would disturb
    // the measured frequency.
    auto buffer = Buffer(device, Sine(441.0, 22050, 1.0), 1, 22050);
    buffer->Play(0, platform::AudioPlayLooping);
    for (uint32_t frequency : {22050u, 11025u, 33075u, 50000u}) {
        SCOPED_TRACE(frequency);
        ASSERT_TRUE(buffer->SetFrequency(frequency));
        // Reading the stored samples faster raises the tone in proportion: at 50000 the 441 Hz
        // sine comes out at 1000 Hz.
        double expected = 441.0 * frequency / 22050.0;
        EXPECT_NEAR(ZeroCrossingFrequency(Render(device, 2.0), 44100), expected, expected * 0.002);
    }
}

TEST(SoftwareAudioDevice, VolumeIsHundredthsOfADecibel) {
    SoftwareAudioDevice device(44100, 1);
    auto buffer = Buffer(device, Sine(441.0, 44100, 1.0), 1, 44100);
    buffer->Play(0, platform::AudioPlayLooping);
    double reference = Rms(Render(device, 1.0));
    EXPECT_NEAR(reference, 0.5 / std::sqrt(2.0), 0.001);
    for (int32_t volume : {0, -601, -1992, -5408}) {
        SCOPED_TRACE(volume);
        ASSERT_TRUE(buffer->SetVolume(volume));
        EXPECT_EQ(buffer->GetVolume(), volume);
        // This inverts the volume scale: half the amplitude is 2000 * log10(0.5), about -602. The
        // tolerance of 1 is a hundredth of a decibel.
        EXPECT_NEAR(2000.0 * std::log10(Rms(Render(device, 1.0)) / reference), volume, 1.0);
    }
    // The lowest volume must be true silence; the logarithmic scale alone would still let a factor
    // of 0.00001 through.
    ASSERT_TRUE(buffer->SetVolume(-10000));
    EXPECT_EQ(Rms(Render(device, 0.1)), 0.0);
    EXPECT_FALSE(buffer->SetVolume(1));
    EXPECT_FALSE(buffer->SetVolume(-10001));
}

TEST(SoftwareAudioDevice, SumsBuffersAndMapsChannels) {
    SoftwareAudioDevice stereo(8000, 2);
    auto left = Buffer(stereo, {0.25f, 0.25f, 0.25f, 0.25f}, 2, 8000);  // frames (0.25, 0.25)
    auto mono = Buffer(stereo, {0.5f, 0.5f}, 1, 8000);
    left->Play(0, platform::AudioPlayLooping);
    mono->Play(0, platform::AudioPlayLooping);
    std::vector<float> out = Render(stereo, 0.001);
    ASSERT_EQ(out.size(), 16u);
    // Each output channel gets 0.25 from the stereo buffer plus 0.5 from the mono one. Both
    // buffers hold two frames, so the eight rendered frames loop them four times.
    for (float sample : out) EXPECT_NEAR(sample, 0.75f, 1e-4f);

    SoftwareAudioDevice monoOut(8000, 1);
    auto pair = Buffer(monoOut, {0.5f, -0.25f, 0.5f, -0.25f}, 2, 8000);
    pair->Play(0, platform::AudioPlayLooping);
    // Stereo into mono is the mean, (0.5 - 0.25) / 2 = 0.125, not the sum.
    for (float sample : Render(monoOut, 0.001)) EXPECT_NEAR(sample, 0.125f, 1e-4f);
}

TEST(SoftwareAudioDevice, EveryChannelLayout) {
    // Left and right differ, so that a swapped or dropped channel shows.
    struct Case {
        uint16_t bufferChannels;
        uint16_t deviceChannels;
        std::vector<float> frame;
        std::vector<float> expected;
    };
    const std::vector<Case> cases = {
        {1, 1, {0.5f}, {0.5f}},
        {1, 2, {0.5f}, {0.5f, 0.5f}},
        {2, 2, {0.5f, -0.25f}, {0.5f, -0.25f}},
        {2, 1, {0.5f, -0.25f}, {0.125f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bufferChannels) + " into " + std::to_string(c.deviceChannels));
        SoftwareAudioDevice device(8000, c.deviceChannels);
        std::vector<float> samples;
        for (int frame = 0; frame < 3; ++frame) samples.insert(samples.end(), c.frame.begin(), c.frame.end());
        auto buffer = Buffer(device, samples, c.bufferChannels, 8000);
        buffer->Play(0, platform::AudioPlayLooping);
        std::vector<float> out = Render(device, 0.001);
        ASSERT_EQ(out.size(), 8u * c.deviceChannels);
        for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], c.expected[i % c.deviceChannels], 1e-4f) << i;
    }
}

TEST(SoftwareAudioDevice, PlayStatusPositionAndLooping) {
    SoftwareAudioDevice device(1000, 1);
    std::vector<float> ramp(100);
    // At 1000 Hz a frame lasts one millisecond and each sample is its frame number over 200, so an
    // output value tells which frame was read.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i) / 200.0f;
    auto buffer = Buffer(device, ramp, 1, 1000);
    EXPECT_EQ(buffer->GetStatus(), 0u);
    EXPECT_EQ(Rms(Render(device, 0.01)), 0.0) << "a stopped buffer is silent";

    buffer->Play(0, platform::AudioPlayLooping);
    EXPECT_EQ(buffer->GetStatus(), platform::AudioStatusPlaying | platform::AudioStatusLooping);
    Render(device, 0.03);
    EXPECT_EQ(buffer->GetCurrentPosition(), 60u);  // 30 frames of 2 bytes
    buffer->Stop();
    EXPECT_EQ(buffer->GetStatus(), 0u);
    EXPECT_EQ(buffer->GetCurrentPosition(), 60u) << "stopping keeps the position";
    buffer->Play(0, platform::AudioPlayLooping);
    std::vector<float> next = Render(device, 0.001);
    EXPECT_NEAR(next[0], 30.0f / 200.0f, 1e-4f);

    // Looping wraps to the start; a buffer played once stops at its end.
    Render(device, 0.069);
    // Frame 30 and the 69 after it have been rendered since the restart, which reaches the end at
    // frame 100, so this one is frame 0 again.
    EXPECT_NEAR(Render(device, 0.001)[0], 0.0f, 1e-4f);
    // Positions are in bytes: 180 is frame 90. Ten frames remain, so tail[9] is the last sample
    // and tail[10] is silence. Playing with no flags also has to clear the looping state left from
    // before.
    buffer->SetCurrentPosition(180);
    buffer->Play(0, 0);
    EXPECT_EQ(buffer->GetStatus(), platform::AudioStatusPlaying);
    std::vector<float> tail = Render(device, 0.02);
    EXPECT_EQ(buffer->GetStatus(), 0u);
    EXPECT_NEAR(tail[9], 99.0f / 200.0f, 1e-4f);
    EXPECT_EQ(tail[10], 0.0f);
}

TEST(SoftwareAudioDevice, LimitsAndBufferLifetime) {
    auto device = std::make_unique<SoftwareAudioDevice>(44100, 2);
    EXPECT_EQ(device->GetCapabilities().MinimumSecondarySampleRate, 100u);
    EXPECT_EQ(device->GetCapabilities().MaximumSecondarySampleRate, 200000u);
    EXPECT_TRUE(device->SetCooperativeLevel(platform::AudioCooperativePriority));
    EXPECT_EQ(device->CooperativeLevel(), platform::AudioCooperativePriority);

    auto buffer = Buffer(*device, {0.1f, 0.2f}, 1, 22050);
    EXPECT_FALSE(buffer->SetFrequency(99));
    EXPECT_FALSE(buffer->SetFrequency(200001));
    EXPECT_TRUE(buffer->SetFrequency(200000));
    // Zero is accepted although it lies below the minimum of 100, because it is a request to reset
    // and not a rate.
    EXPECT_TRUE(buffer->SetFrequency(0));
    EXPECT_EQ(buffer->GetFrequency(), 22050u) << "0 restores the buffer's own rate";
    EXPECT_EQ(device->SecondaryBufferCount(), 1u);
    {
        auto other = Buffer(*device, {0.1f}, 1, 22050);
        EXPECT_EQ(device->SecondaryBufferCount(), 2u);
    }
    EXPECT_EQ(device->SecondaryBufferCount(), 1u);
    // A buffer may outlive its device.
    device.reset();
    // Nothing is compared here: playing and destroying the buffer must simply work without
    // reaching for the device that is gone.
    buffer->Play(0, platform::AudioPlayLooping);
    buffer.reset();
}

TEST(SoftwareAudioDevice, RejectsBuffersItCannotMix) {
    SoftwareAudioDevice device;
    auto primary = device.CreateSoundBuffer({platform::AudioBufferPrimary, 0, std::nullopt});
    EXPECT_TRUE(primary->Play(0, platform::AudioPlayLooping));
    EXPECT_EQ(primary->GetStatus() & platform::AudioStatusPlaying, platform::AudioStatusPlaying);

    // Each row breaks one rule: a primary buffer with a size, a secondary buffer without a format,
    // three channels, 12 bits, an encoding tag other than PCM or float, and a size of 1 byte where
    // a frame needs 2.
    const AudioBufferDescription bad[] = {
        {platform::AudioBufferPrimary, 16, std::nullopt},
        {0, 16, std::nullopt},
        {0, 16, Format(3, 22050)},
        {0, 16, Format(1, 22050, 12)},
        {0, 16, Format(1, 22050, 16, 2)},
        {0, 1, Format(1, 22050)},
    };
    for (const auto& description : bad)
        EXPECT_THROW(device.CreateSoundBuffer(description), platform::AudioInterfaceError);
}

TEST(SoftwareAudioDevice, DecodesEveryAcceptedEncoding) {
    struct Case {
        const char* name;
        uint16_t tag, bits;
        std::vector<uint8_t> bytes;  // one mono sample
        float expected;
    };
    // 8-bit samples are unsigned around 128, so 192 is (192 - 128) / 128 = 0.5. The wider integers
    // are signed and little-endian: 0xC000 is -16384 / 32768 = -0.5, and 0x400000 is half of the
    // 24-bit range.
    const Case cases[] = {
        {"8-bit", 1, 8, {192}, 0.5f},
        {"16-bit", 1, 16, {0x00, 0xC0}, -0.5f},
        {"24-bit", 1, 24, {0x00, 0x00, 0x40}, 0.5f},
        {"32-bit", 1, 32, {0x00, 0x00, 0x00, 0xC0}, -0.5f},
        {"float", 3, 32, {0x00, 0x00, 0x00, 0x3F}, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoftwareAudioDevice device(1000, 1);
        auto buffer =
            device.CreateSoundBuffer({0, static_cast<uint32_t>(c.bytes.size()), Format(1, 1000, c.bits, c.tag)});
        buffer->Write(0, c.bytes, platform::AudioLockEntireBuffer);
        buffer->Play(0, platform::AudioPlayLooping);
        // The buffer holds a single frame, so the second output sample also shows that a loop of
        // length one repeats it.
        EXPECT_NEAR(Render(device, 0.002)[1], c.expected, 1e-6f);
    }
}
