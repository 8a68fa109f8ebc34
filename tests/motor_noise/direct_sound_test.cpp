// The module's audio through DirectSound: runs in the Windows builds (under
// Wine in CI, whose DirectSound plays on the ALSA null device).
#ifdef _WIN32
#include <gtest/gtest.h>

#include "motor_noise/ats_motor_noise.hpp"
#include "motor_noise_test_support.hpp"
#include "platform/ats_error.hpp"

using namespace motor_noise_test;
using Curve = AtsMotorNoiseTable::Track;

namespace {
// The module's device is static, so it is closed on both sides of a test to give the next Startup
// a fresh one.
class DirectSoundTest : public ::testing::Test {
protected:
    void SetUp() override { AtsMotorNoise::Cleanup(); }
    void TearDown() override { AtsMotorNoise::Cleanup(); }
};

// One track's worth of curves on the positive side. The negative tables are empty and add nothing
// at the default ratio of 1.
AtsMotorNoise Model() {
    // Pitch 0.5 -> 2.5 over 0..100; volume 0 -> 1.
    ParameterTables positive(AtsMotorNoiseTable({Curve({{0, 0.5f}, {100, 2.5f}})}),
                             AtsMotorNoiseTable({Curve({{0, 0}, {100, 1}})}));
    return AtsMotorNoise(std::move(positive), ParameterTables(AtsMotorNoiseTable(), AtsMotorNoiseTable()));
}
}  // namespace

// Walks one track through the whole life of the module on a real device: open, set up, play,
// clamp, stop, close and reopen. The steps build on each other, so their order matters.
TEST_F(DirectSoundTest, StartupSetUpUpdateAndCleanup) {
    AtsMotorNoise::Startup();
    ASSERT_NE(AtsMotorNoise::Device(), nullptr);
    ASSERT_NE(AtsMotorNoise::PrimaryBuffer(), nullptr);
    EXPECT_NE(AtsMotorNoise::PrimaryBuffer()->GetStatus() & platform::AudioStatusPlaying, 0u);
    platform::AudioDeviceCapabilities limits = AtsMotorNoise::Device()->GetCapabilities();
    ASSERT_GT(limits.MinimumSecondarySampleRate, 0u);
    // The device has to allow more than the 33075 Hz used below, otherwise clamping would hide the
    // computed rate.
    ASSERT_GT(limits.MaximumSecondarySampleRate, 44100u);

    AtsMotorNoise model = Model();
    std::vector<MotorTrack> tracks;
    tracks.emplace_back(0, "a.wav", AudioOf(SineWave(441, 22050, 0.5)));
    model.SetMotorTracks(tracks);
    const MotorAudio& audio = model.MotorTracks()[0].Audio();
    platform::AudioBuffer& buffer = *audio.SecondaryBuffer();
    EXPECT_EQ(audio.MinimumFrequency(), static_cast<int32_t>(limits.MinimumSecondarySampleRate));
    EXPECT_EQ(audio.MaximumFrequency(), static_cast<int32_t>(limits.MaximumSecondarySampleRate));
    EXPECT_EQ(audio.DefaultFrequency(), 22050);
    // -10000 is DirectSound's lowest volume: a new buffer is silent as well as stopped until the
    // first Update.
    EXPECT_EQ(buffer.GetVolume(), -10000);
    EXPECT_EQ(buffer.GetStatus(), 0u);

    // The pitch is 0.5 + 2.0 * 25 / 100 = 1.0, so the buffer runs at its recorded rate.
    model.Position = 25;  // pitch 1.0, volume 0.25
    model.Update();
    EXPECT_EQ(buffer.GetFrequency(), 22050u);
    EXPECT_EQ(buffer.GetVolume(), MotorAudio::VolumeFor(0.25f));
    EXPECT_NE(buffer.GetStatus() & platform::AudioStatusPlaying, 0u);

    model.Position = 50;
    // The curve gives 0.5 at this position and the master volume doubles it to 1.0, which is 0
    // hundredths of a decibel. Pitch 1.5 gives 22050 * 1.5 = 33075 Hz, untouched by the master
    // volume.
    model.Volume = 2.0f;  // volume 1.0 at most
    model.Update();
    EXPECT_EQ(buffer.GetFrequency(), 33075u);
    EXPECT_EQ(buffer.GetVolume(), 0);

    // The curve is extended past its last key, so the pitch becomes huge; the rate has to be
    // limited before it is turned into an integer.
    model.Position = 1e30f;  // far beyond the device's highest rate
    model.Update();
    EXPECT_EQ(buffer.GetFrequency(), limits.MaximumSecondarySampleRate);

    // Volume 0 stops the buffer, yet the frequency is still brought up to date: 22050 * 0.5 =
    // 11025.
    model.Position = 0;
    model.Update();
    EXPECT_EQ(buffer.GetFrequency(), 11025u);
    EXPECT_EQ(buffer.GetStatus(), 0u);

    // The vector shares its audio with the model's track, which already owns a buffer.
    try {
        model.SetMotorTracks(tracks);
        FAIL() << "no error";
    } catch (const InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Already exists SoundBuffer.");
    }

    AtsMotorNoise::Cleanup();
    EXPECT_EQ(AtsMotorNoise::Device(), nullptr);
    // Cleanup has destroyed the buffer, so the reference to it taken above is dead from here on;
    // the audio object itself lives on in the tracks.
    EXPECT_EQ(audio.SecondaryBuffer(), nullptr);
    model.Update();

    // Cleanup must leave the module in a state from which it can be opened again.
    AtsMotorNoise::Startup();
    EXPECT_NE(AtsMotorNoise::PrimaryBuffer(), nullptr);
}

// Plays a short silent wave in each format, which shows that DirectSound accepts the format passed
// on from the file. Tag 1 is integer PCM and tag 3 is IEEE float.
TEST_F(DirectSoundTest, EveryAcceptedWaveEncodingGetsABuffer) {
    AtsMotorNoise::Startup();
    struct Case {
        const char* name;
        uint16_t tag, channels, bits;
    };
    const Case cases[] = {
        {"8-bit mono", 1, 1, 8}, {"16-bit stereo", 1, 2, 16}, {"24-bit mono", 1, 1, 24}, {"float stereo", 3, 2, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds 1000 frames of silence: float stereo takes 2 * 32 / 8 * 1000 = 8000 bytes. Samples
        // of 8 bits are unsigned, so their silence is 128 and not 0.
        std::vector<uint8_t> data(c.channels * c.bits / 8 * 1000u, c.bits == 8 ? 128 : 0);
        auto audio = AudioOf(
            RiffBuilder().Chunk("fmt ", FormatChunk(c.tag, c.channels, 22050, c.bits)).Chunk("data", data).Bytes());
        audio->SetupSoundBuffer(AtsMotorNoise::Device());
        audio->Pitch = 1.0f;
        audio->Volume = 1.0f;
        audio->Update();
        EXPECT_NE(audio->SecondaryBuffer()->GetStatus() & platform::AudioStatusPlaying, 0u);
        // The sound was set up directly and not through a model, so the test releases its buffer
        // itself before TearDown closes the device.
        audio->Dispose();
    }
}

// Uses a device of its own, so the module stays closed throughout.
TEST_F(DirectSoundTest, RefusedBuffersAreErrorsOfTheAudioInterface) {
    std::unique_ptr<platform::AudioDevice> device = platform::OpenDefaultAudioDevice();
    platform::AudioWaveFormat format{1, 1, 22050, 44100, 2, 16};
    try {
        // The format is valid; the size of 0 bytes is what DirectSound refuses for a secondary
        // buffer.
        device->CreateSoundBuffer({MotorAudio::SecondaryBufferFlags, 0, format});
        FAIL() << "no error";
    } catch (const platform::AudioInterfaceError& error) {
        // Searching backwards from position 0 can match only at the start, so this compares the
        // prefix and leaves the error code open.
        EXPECT_EQ(std::string(error.what()).rfind("DirectSound: CreateSoundBuffer failed (0x", 0), 0u) << error.what();
    }
}
#endif
