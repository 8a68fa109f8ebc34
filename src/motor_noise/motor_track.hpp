#pragma once
// A numbered motor-noise track and its sound, and the operations over arrays
// of tracks. A track shares its sound with the module's dispose list, which
// releases the sound's buffer at Cleanup even when the track is gone by then.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "motor_noise/motor_audio.hpp"

class MotorTrack {
public:
    MotorTrack(int32_t index, std::string filePath, std::shared_ptr<MotorAudio> audio);

    int32_t Index() const { return _index; }
    const std::string& FilePath() const { return _filePath; }
    MotorAudio& Audio() const { return *_audio; }
    const std::shared_ptr<MotorAudio>& SharedAudio() const { return _audio; }

    void SetupAudio(platform::AudioDevice* device) { _audio->SetupSoundBuffer(device); }
    void Update() { _audio->Update(); }
    void Dispose() { _audio->Dispose(); }

private:
    int32_t _index;
    std::string _filePath;
    std::shared_ptr<MotorAudio> _audio;
};

namespace AtsMotorNoiseMotorTrackExtensions {
// Every track's Pitch and Volume become pitch and volume.
void SetParameter(std::span<const MotorTrack> tracks, float pitch, float volume);
// Update of every track in array order.
void Update(std::span<const MotorTrack> tracks);
}  // namespace AtsMotorNoiseMotorTrackExtensions

namespace MotorTrackExtensions {
// The first track whose Index is index, or null.
const MotorTrack* FindByIndex(std::span<const MotorTrack> tracks, int32_t index);
}  // namespace MotorTrackExtensions
