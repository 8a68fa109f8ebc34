/*
 * Tests a single sound on its own, without a model or the static device. A test sets up the
 * sound's buffer on a scripted device, changes Pitch and Volume, calls Update, and reads the
 * outcome from the recording buffer that wraps the mixer's own. Update does nothing until
 * SetupSoundBuffer has succeeded and again after Dispose. The cases concentrate on the edges:
 * limits of the device, zero, negative, infinite and NaN input, and what starts or stops playback.
 */
#include <gtest/gtest.h>

#include <limits>

#include "motor_noise_test_support.hpp"
#include "platform/ats_error.hpp"

using namespace motor_noise_test;

namespace {
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Infinity = std::numeric_limits<float>::infinity();

class MotorAudioTest : public ::testing::Test {
protected:
    std::shared_ptr<std::vector<std::string>> Log = std::make_shared<std::vector<std::string>>();
    // Members are destroyed in reverse order, so Audio lets go of its buffer before this device
    // and its mixer disappear.
    ScriptedAudioDevice Device{Log, "device"};
    std::shared_ptr<MotorAudio> Audio = AudioOf(SineWave(441.0, 22050, 0.1));

    // Looks the buffer up afresh each time and throws std::logic_error if there is none, so call
    // it after the set-up.
    RecordingBuffer& Buffer() { return RecordingBufferOf(*Audio); }
    // Discards the samples; rendering serves here to move the play position of the buffers on
    // Device.
    void Render(double seconds) {
        std::vector<float> out(static_cast<size_t>(std::lround(seconds * Device.Mixer().OutputSampleRate())));
        Device.Mixer().Render(out);
    }
};
}  // namespace

TEST_F(MotorAudioTest, SetUpFillsAStoppedSilentBufferAndTakesTheDeviceLimits) {
    EXPECT_EQ(Audio->SecondaryBufferDesc().Flags, 0x100E0u);
    // 0.1 s at 22050 Hz is 2205 samples of 2 bytes each, so 4410 bytes.
    EXPECT_EQ(Audio->SecondaryBufferDesc().BufferBytes, 4410u);
    EXPECT_EQ(Audio->RawAudioStream().size(), 4410u);
    EXPECT_EQ(Audio->Pitch, 0.0f);
    EXPECT_EQ(Audio->Volume, 0.0f);

    // Neither failure is switched on; the narrow range differs from the default one, so the limits
    // checked below must come from this device.
    ScriptedAudioDevice narrow(Log, "narrow", {false, false, {1000, 30000}});
    Audio->SetupSoundBuffer(&narrow);
    EXPECT_EQ(Buffer().Writes, 1);
    EXPECT_EQ(Buffer().GetCurrentPosition(), 0u);
    EXPECT_EQ(Buffer().GetVolume(), -10000);
    EXPECT_EQ(Buffer().GetStatus(), 0u);
    EXPECT_EQ(Audio->MinimumFrequency(), 1000);
    EXPECT_EQ(Audio->MaximumFrequency(), 30000);
    EXPECT_EQ(Audio->DefaultFrequency(), 22050);
}

// Checks the value set on the buffer and the static conversion against the same table, and whether
// the sound plays.
TEST_F(MotorAudioTest, VolumeBecomesHundredthsOfADecibel) {
    Audio->SetupSoundBuffer(&Device);
    struct Case {
        float volume;
        int32_t expected;
        bool playing;
    };
    // The result is cut off towards zero: 0.1 gives about -1992.4 and becomes -1992. At 0.001 and
    // below the curve drops straight to -10000, while just above it is still -5408. Playing
    // depends on the linear volume instead: 1e-30 is positive and plays although inaudible, while
    // 0, negative values and NaN stop the sound.
    const Case cases[] = {
        {1.0f, 0, true},        {0.5f, -601, true},        {0.1f, -1992, true},    {2.0f, 0, true},
        {Infinity, 0, true},    {0.0010001f, -5408, true}, {0.001f, -10000, true}, {0.0f, -10000, false},
        {-1.0f, -10000, false}, {NaN, -10000, false},      {1e-30f, -10000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        Audio->Pitch = 1.0f;
        Audio->Volume = c.volume;
        Audio->Update();
        EXPECT_EQ(Buffer().GetVolume(), c.expected);
        EXPECT_EQ(MotorAudio::VolumeFor(c.volume), c.expected);
        EXPECT_EQ((Buffer().GetStatus() & platform::AudioStatusPlaying) != 0, c.playing);
    }
}

// The rate is the recorded 22050 Hz times the pitch, held within the device's range.
TEST_F(MotorAudioTest, PitchBecomesAFrequencyWithinTheDeviceLimits) {
    ScriptedAudioDevice narrow(Log, "narrow", {false, false, {1000, 150000}});
    Audio->SetupSoundBuffer(&narrow);
    struct Case {
        float pitch;
        uint32_t expected;
    };
    // Pitch 0.01 would give 220 Hz and is raised to 1000; 10 would give 220500 and is lowered to
    // 150000. NaN ends at the lower limit, and values too large for an integer end at the upper
    // one.
    const Case cases[] = {
        {1.0f, 22050}, {2.0f, 44100}, {0.5f, 11025},   {1.1f, 24255},  {0.0f, 1000},    {-3.0f, 1000},
        {NaN, 1000},   {0.01f, 1000}, {10.0f, 150000}, {1e6f, 150000}, {1e30f, 150000}, {Infinity, 150000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pitch);
        Audio->Pitch = c.pitch;
        Audio->Volume = 0.5f;
        Audio->Update();
        EXPECT_EQ(Buffer().GetFrequency(), c.expected);
    }
}

TEST_F(MotorAudioTest, APlayingBufferIsNeverRestartedAndAStoppedOneStartsAtZero) {
    Audio->SetupSoundBuffer(&Device);
    Audio->Pitch = 1.0f;
    Audio->Volume = 0.8f;
    Audio->Update();
    EXPECT_EQ(Buffer().Plays, 1);
    EXPECT_EQ(Buffer().LastPlayFlags, platform::AudioPlayLooping);
    Render(0.05);
    uint32_t position = Buffer().GetCurrentPosition();
    EXPECT_GT(position, 0u);
    // The last value maps to the lowest volume but is above 0, so even that must not stop or
    // restart the buffer.
    for (float volume : {0.3f, 1.0f, 0.001f}) {
        Audio->Volume = volume;
        Audio->Update();
    }
    EXPECT_EQ(Buffer().Plays, 1);
    EXPECT_EQ(Buffer().GetCurrentPosition(), position);

    Audio->Volume = 0.0f;
    Audio->Update();
    EXPECT_EQ(Buffer().Stops, 1);
    // Stopping leaves the position where it was; the return to 0 belongs to the next start, as the
    // end of this test shows.
    EXPECT_EQ(Buffer().GetCurrentPosition(), position);
    Audio->Update();
    EXPECT_EQ(Buffer().Stops, 1) << "a buffer with status 0 is left alone";

    Audio->Volume = 0.2f;
    Audio->Update();
    EXPECT_EQ(Buffer().Plays, 2);
    EXPECT_EQ(Buffer().GetCurrentPosition(), 0u);
}

TEST_F(MotorAudioTest, SetUpTwiceFailsAndNothingChanges) {
    Audio->SetupSoundBuffer(&Device);
    platform::AudioBuffer* first = Audio->SecondaryBuffer();
    try {
        Audio->SetupSoundBuffer(&Device);
        FAIL() << "no error";
    } catch (const InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Already exists SoundBuffer.");
    }
    EXPECT_EQ(Audio->SecondaryBuffer(), first);
    // The refused call must not leave a second buffer behind in the mixer.
    EXPECT_EQ(Device.Mixer().SecondaryBufferCount(), 1u);
}

TEST_F(MotorAudioTest, WithoutABufferUpdateAndDisposeDoNothing) {
    Audio->Volume = 1.0f;
    Audio->Update();
    Audio->Dispose();
    // A null device is refused without creating a buffer, so the proper set-up below does not run
    // into the check for an existing one.
    EXPECT_THROW(Audio->SetupSoundBuffer(nullptr), InvalidOperationError);
    EXPECT_EQ(Audio->SecondaryBuffer(), nullptr);

    Audio->SetupSoundBuffer(&Device);
    Audio->Dispose();
    EXPECT_EQ(Audio->SecondaryBuffer(), nullptr);
    EXPECT_EQ(Log->back(), "release device buffer 1");
    // After Dispose the sound is back in the state without a buffer, where Update and a second
    // Dispose have nothing to act on.
    Audio->Update();
    Audio->Dispose();
    EXPECT_EQ(Device.Mixer().SecondaryBufferCount(), 0u);
}
