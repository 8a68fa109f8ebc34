/*
 * Ties a numbered track to its sound and applies one pitch and volume to a whole span of tracks.
 * SetParameter just stores the values in the sounds; nothing changes in the buffers until Update
 * passes them on.
 */
#include "motor_noise/motor_track.hpp"

#include "platform/ats_error.hpp"

MotorTrack::MotorTrack(int32_t index, std::string filePath, std::shared_ptr<MotorAudio> audio)
    : _index(index), _filePath(std::move(filePath)), _audio(std::move(audio)) {
    // Tests the member, because the parameter has already been moved from.
    if (!_audio) throw InvalidArgumentError("MotorTrack: A track needs a sound.");
}

namespace AtsMotorNoiseMotorTrackExtensions {
void SetParameter(std::span<const MotorTrack> tracks, float pitch, float volume) {
    for (const MotorTrack& track : tracks) {
        track.Audio().Pitch = pitch;
        track.Audio().Volume = volume;
    }
}

void Update(std::span<const MotorTrack> tracks) {
    for (const MotorTrack& track : tracks) track.Audio().Update();
}
}  // namespace AtsMotorNoiseMotorTrackExtensions

namespace MotorTrackExtensions {
const MotorTrack* FindByIndex(std::span<const MotorTrack> tracks, int32_t index) {
    for (const MotorTrack& track : tracks)
        if (track.Index() == index) return &track;
    return nullptr;
}
}  // namespace MotorTrackExtensions
