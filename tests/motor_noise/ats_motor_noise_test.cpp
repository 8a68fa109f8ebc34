/*
 * Checks the motor noise model twice over: as numbers handed to the tracks and as sound rendered
 * by a software mixer. A test builds pitch and volume tables, gives the model its tracks, sets
 * Position, DirectionMixtureRatio and Volume, and calls Update, which carries the mixed values
 * into each track's audio and buffer. The device, its primary buffer and the dispose list are
 * static state shared by all models, so both fixtures call Cleanup before and after a test.
 * Startup has to succeed before SetMotorTracks, while Update is also allowed without tracks or
 * after Cleanup. The device tests read a shared log to prove the order of creation and release.
 */
#include <gtest/gtest.h>

#include "motor_noise/ats_motor_noise.hpp"
#include "motor_noise_test_support.hpp"
#include "platform/ats_error.hpp"

using namespace motor_noise_test;
using Curve = AtsMotorNoiseTable::Track;

namespace {
AtsMotorNoiseTable Table(std::vector<Curve> curves) { return AtsMotorNoiseTable(std::move(curves)); }
// A single key gives a flat curve: the cases below read the same y at 50, at -50 and at 150.
Curve Constant(float y) { return Curve({{0, y}}); }

// The indices are the tracks' own numbers, and the order of the list becomes their position in the
// model. Each track gets a MotorAudio of its own, so two tracks with equal indices still have
// separate buffers.
std::vector<MotorTrack> Tracks(std::initializer_list<int32_t> indices, const std::string& wave) {
    std::vector<MotorTrack> tracks;
    for (int32_t index : indices) tracks.emplace_back(index, "t.wav", AudioOf(wave));
    return tracks;
}

// Positive: pitch rises 1 -> 2 over 0..100, volume 1; negative: pitch 3, volume 0.5 -> 0.
// Three curves per table; the volume tables of the negative side hold only two.
AtsMotorNoise Model() {
    // The first table holds pitch and the second volume; a curve's place in its table is the track
    // number it applies to.
    ParameterTables positive(Table({Curve({{0, 1}, {100, 2}}), Constant(0.5f), Constant(0.25f)}),
                             Table({Constant(1.0f), Constant(0.8f), Constant(0.6f)}));
    ParameterTables negative(Table({Constant(3.0f), Constant(1.5f), Constant(0.75f)}),
                             Table({Curve({{0, 0.5f}, {100, 0}}), Constant(0.4f)}));
    return AtsMotorNoise(std::move(positive), std::move(negative));
}

struct Values {
    float pitch, volume;
};
// Takes the place in MotorTracks, not the track's number; the two differ as soon as a test lists
// indices such as {0, 1, 5, 1}.
Values Of(const AtsMotorNoise& model, size_t position) {
    const MotorAudio& audio = model.MotorTracks()[position].Audio();
    return {audio.Pitch, audio.Volume};
}
}  // namespace

class AtsMotorNoiseModelTest : public SoftwareDeviceTest {};

// Reads the mixed values straight from the tracks, so no sound has to be rendered. The defaults
// are checked first because other tests rely on them: full volume and a ratio of 1, meaning the
// positive side alone.
TEST_F(AtsMotorNoiseModelTest, CurvesAreMixedByDirectionAndScaledByVolume) {
    AtsMotorNoise model = Model();
    EXPECT_EQ(model.Volume, 1.0f);
    EXPECT_EQ(model.Position, 0.0f);
    EXPECT_EQ(model.DirectionMixtureRatio, 1.0f);
    model.SetMotorTracks(Tracks({0, 1, 2}, SineWave(441, 22050, 0.1)));

    struct Case {
        const char* name;
        float position, ratio, volume;
        Values track0, track1, track2;
    };
    // With ratio 0.25 at position 50, track 0 gets pitch 0.25 * 1.5 + 0.75 * 3.0 = 2.625 and
    // volume 0.25 * 1.0 + 0.75 * 0.25 = 0.4375. Track 2 has no negative volume curve, so that side
    // adds 0 and 0.25 * 0.6 = 0.15 remains. Past the last key the final slope continues: 0.01 per
    // unit takes the pitch from 2 at 100 to 2.5 at 150.
    const Case cases[] = {
        {"positive only", 50, 1.0f, 1.0f, {1.5f, 1.0f}, {0.5f, 0.8f}, {0.25f, 0.6f}},
        {"negative position reads the same x", -50, 1.0f, 1.0f, {1.5f, 1.0f}, {0.5f, 0.8f}, {0.25f, 0.6f}},
        {"negative only", 50, 0.0f, 1.0f, {3.0f, 0.25f}, {1.5f, 0.4f}, {0.75f, 0.0f}},
        {"a quarter positive",
         50,
         0.25f,
         1.0f,
         {0.25f * 1.5f + 0.75f * 3.0f, 0.25f * 1.0f + 0.75f * 0.25f},
         {0.25f * 0.5f + 0.75f * 1.5f, 0.25f * 0.8f + 0.75f * 0.4f},
         {0.25f * 0.25f + 0.75f * 0.75f, 0.25f * 0.6f}},
        {"ratio above 1 acts as 1", 50, 1.5f, 1.0f, {1.5f, 1.0f}, {0.5f, 0.8f}, {0.25f, 0.6f}},
        {"ratio below 0 acts as 0", 50, -0.5f, 1.0f, {3.0f, 0.25f}, {1.5f, 0.4f}, {0.75f, 0.0f}},
        {"master volume halves volumes only", 50, 1.0f, 0.5f, {1.5f, 0.5f}, {0.5f, 0.4f}, {0.25f, 0.3f}},
        {"beyond the last key", 150, 1.0f, 1.0f, {2.5f, 1.0f}, {0.5f, 0.8f}, {0.25f, 0.6f}},
    };
    // One model serves all cases, so each case sets all three inputs and nothing carries over from
    // the one before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model.Position = c.position;
        model.DirectionMixtureRatio = c.ratio;
        model.Volume = c.volume;
        model.Update();
        const Values* expected[] = {&c.track0, &c.track1, &c.track2};
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(Of(model, i).pitch, expected[i]->pitch);
            EXPECT_FLOAT_EQ(Of(model, i).volume, expected[i]->volume);
        }
    }
}

// A track without a curve must keep pitch and volume 0, and with volume 0 its buffer is not
// started. Position 20 gives track 0 a volume of 1, which shows that Update did run.
TEST_F(AtsMotorNoiseModelTest, TracksNoCurveReachesStaySilent) {
    AtsMotorNoise model = Model();
    // Track 5 has no curve; of the two tracks numbered 1 only the first gets curve 1.
    model.SetMotorTracks(Tracks({0, 1, 5, 1}, SineWave(441, 22050, 0.1)));
    model.Position = 20;
    model.Update();
    EXPECT_FLOAT_EQ(Of(model, 1).pitch, 0.5f);
    // These are positions in the list: 2 holds track number 5 and 3 holds the second track
    // numbered 1.
    for (size_t silent : {2u, 3u}) {
        SCOPED_TRACE(silent);
        EXPECT_EQ(Of(model, silent).pitch, 0.0f);
        EXPECT_EQ(Of(model, silent).volume, 0.0f);
        EXPECT_EQ(model.MotorTracks()[silent].Audio().SecondaryBuffer()->GetStatus(), 0u);
    }
    EXPECT_NE(model.MotorTracks()[0].Audio().SecondaryBuffer()->GetStatus(), 0u);
}

TEST_F(AtsMotorNoiseModelTest, UpdateWithoutTracksDoesNothing) {
    AtsMotorNoise model = Model();
    model.Update();
    EXPECT_TRUE(model.MotorTracks().empty());
}

// Measures the frequency of the rendered signal, which covers the whole path from curve to buffer
// rate to mixer. The negative tables are empty, which is harmless at the default ratio of 1.
TEST_F(AtsMotorNoiseModelTest, RenderedPitchFollowsThePitchCurve) {
    // 441 Hz recorded at 22050 Hz; the pitch curve runs 0.5 -> 2 over 0..100.
    ParameterTables positive(Table({Curve({{0, 0.5f}, {100, 2.0f}})}), Table({Constant(1.0f)}));
    AtsMotorNoise model(std::move(positive), ParameterTables(Table({}), Table({})));
    model.SetMotorTracks(Tracks({0}, SineWave(441, 22050, 1.0)));
    for (float position : {0.0f, 20.0f, 50.0f, 100.0f}) {
        SCOPED_TRACE(position);
        model.Position = position;
        model.Update();
        double pitch = 0.5 + 1.5 * position / 100.0;
        // The buffer rate is a whole number, so the fraction is cut off before the expected tone
        // is worked out. At position 50 the pitch is 1.25, the rate 27562.5 becomes 27562, and the
        // tone is 441 * 27562 / 22050 = 551.24 Hz.
        double expected = 441.0 * static_cast<int32_t>(22050 * pitch) / 22050.0;
        EXPECT_NEAR(ZeroCrossingFrequency(Render(1.0), OutputRate), expected, expected * 0.003);
    }
}

// Compares loudness with a reference rendered at volume 1, so the amplitude of the wave cancels
// out and only the attenuation is left.
TEST_F(AtsMotorNoiseModelTest, RenderedLoudnessFollowsTheVolumeCurve) {
    ParameterTables positive(Table({Constant(1.0f)}), Table({Curve({{0, 0}, {100, 1}})}));
    ParameterTables negative(Table({Constant(1.0f)}), Table({Constant(1.0f)}));
    AtsMotorNoise model(std::move(positive), std::move(negative));
    model.SetMotorTracks(Tracks({0}, SineWave(441, 44100, 1.0)));
    model.Position = 100;
    model.Update();
    double reference = Rms(Render(1.0));
    // A sine of amplitude 0.5 has an RMS of about 0.354; a silent reference would make the ratios
    // below meaningless.
    ASSERT_GT(reference, 0.3);
    struct Case {
        float position, ratio, masterVolume;
        float volume;  // the linear volume the model hands to the track
    };
    // The fourth case mixes both sides: 0.5 * 0.2 + 0.5 * 1.0 = 0.6. The last takes the negative
    // side alone, scaled by the master volume: 1.0 * 0.25.
    const Case cases[] = {
        {50, 1, 1, 0.5f}, {10, 1, 1, 0.1f}, {80, 1, 0.5f, 0.4f}, {20, 0.5f, 1, 0.6f}, {0, 0, 0.25f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        model.Position = c.position;
        model.DirectionMixtureRatio = c.ratio;
        model.Volume = c.masterVolume;
        model.Update();
        // Hundredths of a decibel, with a floor of 1/1024 that keeps the logarithm finite. Volume
        // 0.5 gives about -601; the tolerance of 2 leaves room for the buffer's whole-number
        // volume and for sample rounding.
        double expected = 2000.0 * std::log10(1.0 / 1024 + c.volume * 1023.0 / 1024);
        EXPECT_NEAR(2000.0 * std::log10(Rms(Render(1.0)) / reference), expected, 2.0);
    }
    // Volume 0 stops the buffer instead of attenuating it, so the result is exactly 0 and needs no
    // tolerance.
    model.Position = 0;
    model.DirectionMixtureRatio = 1;
    model.Update();
    EXPECT_EQ(Rms(Render(0.1)), 0.0);
}

// Restarting a loop at each Update would be heard as clicks, so the play position may move during
// Render but not during Update.
TEST_F(AtsMotorNoiseModelTest, ASoundIsNotRestartedWhilePitchAndVolumeChange) {
    ParameterTables positive(Table({Curve({{0, 0.5f}, {100, 1.5f}})}), Table({Curve({{0, 0}, {100, 1}})}));
    AtsMotorNoise model(std::move(positive), ParameterTables(Table({}), Table({})));
    model.SetMotorTracks(Tracks({0}, SineWave(441, 22050, 1.0)));
    platform::AudioBuffer& buffer = *model.MotorTracks()[0].Audio().SecondaryBuffer();
    uint32_t last = 0;
    // Starts at 10 because position 0 has volume 0 and would not start the sound.
    for (float position = 10; position <= 90; position += 10) {
        model.Position = position;
        model.Update();
        uint32_t now = buffer.GetCurrentPosition();
        EXPECT_EQ(now, last) << "Update leaves a playing buffer's position alone";
        Render(0.05);
        last = buffer.GetCurrentPosition();
        EXPECT_GT(last, now);
    }
    model.Position = 0;  // volume 0 stops it
    model.Update();
    EXPECT_EQ(buffer.GetStatus(), 0u);
    model.Position = 50;
    model.Update();
    EXPECT_EQ(buffer.GetCurrentPosition(), 0u) << "a stopped sound starts from its beginning";
}

// The module's audio device: Startup, Cleanup and the dispose list.
class AtsMotorNoiseDeviceTest : public ::testing::Test {
protected:
    // Startup keeps a device that is already open, so one left by an earlier test would make this
    // test's device go unused.
    void SetUp() override { AtsMotorNoise::Cleanup(); }
    void TearDown() override { AtsMotorNoise::Cleanup(); }

    std::unique_ptr<ScriptedAudioDevice> Device(const std::string& name, DeviceScript script = {}) {
        return std::make_unique<ScriptedAudioDevice>(Log, name, script);
    }
    // Shared with the devices and buffers, which write to it from their destructors; it therefore
    // has to live as long as the last of them.
    std::shared_ptr<std::vector<std::string>> Log = std::make_shared<std::vector<std::string>>();
    std::string Wave = SineWave(441, 22050, 0.05);
};

// The log proves the order: the cooperative level is set before the primary buffer is created.
TEST_F(AtsMotorNoiseDeviceTest, StartupOpensTheDeviceAndPlaysItsPrimaryBuffer) {
    AtsMotorNoise::Startup(Device("first"));
    ASSERT_NE(AtsMotorNoise::Device(), nullptr);
    EXPECT_EQ(*Log, (std::vector<std::string>{"first cooperative level 2", "create first primary"}));
    EXPECT_EQ(AtsMotorNoise::PrimaryBufferDesc().Flags, 1u);
    // DirectSound requires a primary buffer to be described with size 0 and without a format.
    EXPECT_EQ(AtsMotorNoise::PrimaryBufferDesc().BufferBytes, 0u);
    EXPECT_FALSE(AtsMotorNoise::PrimaryBufferDesc().Format);
    // The cast to a reference throws if the buffer is not the recording kind, so a wrong type
    // fails the test here.
    auto& primary = dynamic_cast<RecordingBuffer&>(*AtsMotorNoise::PrimaryBuffer());
    EXPECT_EQ(primary.LastPlayFlags, platform::AudioPlayLooping);

    // A second Startup while open keeps the open device.
    platform::AudioDevice* open = AtsMotorNoise::Device();
    AtsMotorNoise::Startup(Device("second"));
    EXPECT_EQ(AtsMotorNoise::Device(), open);
    // The unused device is destroyed at once; a cooperative level or primary buffer of its own
    // would have left a later entry.
    EXPECT_EQ(Log->back(), "release second");
}

// Buffers are numbered in order of creation, so the log shows whether the dispose list is worked
// through from the front. The suffix on the device's entry shows that it is destroyed on a
// different thread from the one that built it.
TEST_F(AtsMotorNoiseDeviceTest, CleanupReleasesTracksInOrderThenPrimaryThenDeviceOnItsThread) {
    AtsMotorNoise::Startup(Device("device"));
    {
        AtsMotorNoise first = Model();
        first.SetMotorTracks(Tracks({1, 0}, Wave));
        AtsMotorNoise second = Model();
        second.SetMotorTracks(Tracks({0}, Wave));
        // Two tracks of the first model and one of the second share the one static list.
        EXPECT_EQ(AtsMotorNoise::DisposeListLength(), 3u);
        // The models go first; their sounds stay registered.
    }
    // Drops the creation entries so that the comparison covers the releases alone.
    Log->clear();
    AtsMotorNoise::Cleanup();
    EXPECT_EQ(*Log,
              (std::vector<std::string>{"release device buffer 1", "release device buffer 2", "release device buffer 3",
                                        "release device primary", "release device on another thread"}));
    EXPECT_EQ(AtsMotorNoise::Device(), nullptr);
    EXPECT_EQ(AtsMotorNoise::PrimaryBuffer(), nullptr);
    EXPECT_EQ(AtsMotorNoise::DisposeListLength(), 0u);

    // Cleanup again, and a Startup afterwards opens a new device.
    AtsMotorNoise::Cleanup();
    AtsMotorNoise::Startup(Device("next"));
    EXPECT_EQ(Log->back(), "create next primary");
}

TEST_F(AtsMotorNoiseDeviceTest, CleanupWithoutStartupAndUseAfterCleanupAreHarmless) {
    AtsMotorNoise::Cleanup();
    EXPECT_TRUE(Log->empty());

    AtsMotorNoise::Startup(Device("device"));
    AtsMotorNoise model = Model();
    model.SetMotorTracks(Tracks({0, 1}, Wave));
    model.Position = 10;
    model.Update();
    AtsMotorNoise::Cleanup();
    // The model still holds its tracks, but Cleanup took their buffers, so Update has nothing to
    // drive and must return quietly.
    model.Update();
    EXPECT_EQ(model.MotorTracks()[0].Audio().SecondaryBuffer(), nullptr);
}

// Runs through both ways a Startup can fail, then a good one. A stored device without a primary
// buffer does not count as open, so the next Startup replaces it.
TEST_F(AtsMotorNoiseDeviceTest, FailedStartupsKeepTheDeviceForCleanupAndRetryAfresh) {
    try {
        AtsMotorNoise::Startup(Device("refusing", {.CooperativeLevelFails = true}));
        FAIL() << "no error";
    } catch (const InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Initializing DirectSound was failed.");
    }
    EXPECT_NE(AtsMotorNoise::Device(), nullptr) << "the device object stays stored";
    EXPECT_EQ(AtsMotorNoise::PrimaryBuffer(), nullptr);
    AtsMotorNoise model = Model();
    EXPECT_THROW(model.SetMotorTracks(Tracks({0}, Wave)), InvalidOperationError);

    EXPECT_THROW(AtsMotorNoise::Startup(Device("no primary", {.PrimaryBufferFails = true})),
                 platform::AudioInterfaceError);
    EXPECT_EQ(Log->back(), "no primary cooperative level 2");
    // The old device is released before the new one is asked for its cooperative level. The
    // refused primary buffer leaves no entry, since the device throws before logging.
    EXPECT_EQ((*Log)[Log->size() - 2], "release refusing");

    AtsMotorNoise::Startup(Device("good"));
    EXPECT_EQ(Log->back(), "create good primary");
    EXPECT_EQ((*Log)[Log->size() - 3], "release no primary");
}

// Copies of a MotorTrack refer to the same audio, so passing the same vector again meets buffers
// that already exist.
TEST_F(AtsMotorNoiseDeviceTest, SetMotorTracksNeedsTheDeviceAndRegistersBeforeSetUp) {
    AtsMotorNoise model = Model();
    try {
        model.SetMotorTracks(Tracks({0}, Wave));
        FAIL() << "no error";
    } catch (const InvalidOperationError& error) {
        EXPECT_STREQ(error.what(),
                     "AtsMotorNoise: The audio device is not open; Startup must succeed before tracks are set up.");
    }
    // The device check comes before the model takes the tracks, so a refused call leaves the model
    // and the list as they were.
    EXPECT_TRUE(model.MotorTracks().empty());
    EXPECT_EQ(AtsMotorNoise::DisposeListLength(), 0u);

    AtsMotorNoise::Startup(Device("device"));
    std::vector<MotorTrack> tracks = Tracks({0, 1, 2}, Wave);
    model.SetMotorTracks(tracks);
    try {
        model.SetMotorTracks(tracks);
        FAIL() << "no error";
    } catch (const InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Already exists SoundBuffer.");
    }
    // The failing track was registered before its set-up; those after it were not reached.
    EXPECT_EQ(AtsMotorNoise::DisposeListLength(), 4u);
    Log->clear();
    AtsMotorNoise::Cleanup();
    // Three buffers, the primary and the device. The track listed twice logs one release, because
    // its second disposal finds no buffer.
    EXPECT_EQ(Log->size(), 5u);
}
