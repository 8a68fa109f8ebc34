/*
 * Checks lookup by index and the bulk operations on a list of motor tracks, each built over a
 * short sine and given its audio device before its buffer is inspected.
 */
#include <gtest/gtest.h>

#include "motor_noise/motor_track.hpp"
#include "motor_noise_test_support.hpp"

using namespace motor_noise_test;

namespace {
std::vector<MotorTrack> Tracks(std::initializer_list<int32_t> indices) {
    std::vector<MotorTrack> tracks;
    for (int32_t index : indices)
        tracks.emplace_back(index, "track" + std::to_string(index) + ".wav", AudioOf(SineWave(100, 8000, 0.01)));
    return tracks;
}
}  // namespace

TEST(MotorTrackExtensions, FindByIndexReturnsTheFirstMatch) {
    std::vector<MotorTrack> tracks = Tracks({2, 0, 2});
    // The pointers are compared with addresses inside the vector, so a returned copy would fail,
    // and of the two tracks with index 2 the earlier one has to win.
    EXPECT_EQ(MotorTrackExtensions::FindByIndex(tracks, 2), &tracks[0]);
    EXPECT_EQ(MotorTrackExtensions::FindByIndex(tracks, 0), &tracks[1]);
    EXPECT_EQ(MotorTrackExtensions::FindByIndex(tracks, 1), nullptr);
    EXPECT_EQ(MotorTrackExtensions::FindByIndex({}, 0), nullptr);
}

TEST(MotorTrackExtensions, SetParameterAndUpdateReachEveryTrack) {
    auto log = std::make_shared<std::vector<std::string>>();
    ScriptedAudioDevice device(log, "device");
    std::vector<MotorTrack> tracks = Tracks({3, 1});
    for (MotorTrack& track : tracks) track.SetupAudio(&device);
    AtsMotorNoiseMotorTrackExtensions::SetParameter(tracks, 1.5f, 0.5f);
    AtsMotorNoiseMotorTrackExtensions::Update(tracks);
    for (const MotorTrack& track : tracks) {
        EXPECT_EQ(track.Audio().Pitch, 1.5f);
        EXPECT_EQ(track.Audio().Volume, 0.5f);
        // Pitch scales the sound's own rate: 8000 * 1.5 = 12000.
        EXPECT_EQ(track.Audio().SecondaryBuffer()->GetFrequency(), 12000u);
        EXPECT_EQ(track.Audio().SecondaryBuffer()->GetVolume(), -601);
    }
    EXPECT_EQ(tracks[0].Index(), 3);
    EXPECT_EQ(tracks[0].FilePath(), "track3.wav");
    // Disposing one track drops its buffer and must leave the other track's buffer in place.
    tracks[1].Dispose();
    EXPECT_EQ(tracks[1].Audio().SecondaryBuffer(), nullptr);
    EXPECT_NE(tracks[0].Audio().SecondaryBuffer(), nullptr);
}
