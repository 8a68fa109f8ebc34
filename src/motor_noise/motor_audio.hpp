#pragma once
// One sound held in memory and played in a loop through a secondary buffer of
// its own, whose frequency, volume and play state follow Pitch and Volume.
#include <cstdint>
#include <istream>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/audio_device.hpp"

class MotorAudio {
public:
    static constexpr int32_t MinimumVolume = -10000;
    // Frequency, pan and volume control, precise play position.
    static constexpr uint32_t SecondaryBufferFlags =
        platform::AudioBufferControlFrequency | platform::AudioBufferControlPan | platform::AudioBufferControlVolume |
        platform::AudioBufferGetCurrentPosition2;

    // Reads a RIFF WAVE file from stream; sourceName names it in errors
    // (FormatError for anything the wave reader does not accept).
    explicit MotorAudio(std::istream& stream, std::string_view sourceName = "stream");
    MotorAudio(const MotorAudio&) = delete;
    MotorAudio& operator=(const MotorAudio&) = delete;
    ~MotorAudio();

    // Creates the buffer on device and fills it with the whole sound, stopped
    // at position 0 and silent. InvalidOperationError "Already exists
    // SoundBuffer." when it exists, and InvalidOperationError when device is
    // null; errors of the audio interface propagate.
    void SetupSoundBuffer(platform::AudioDevice* device);
    // Applies Pitch and Volume and starts or stops the buffer. Does nothing
    // without a buffer (before set-up, after Dispose). Allocates nothing.
    void Update();
    // Releases the buffer; later calls do nothing.
    void Dispose();

    const std::vector<uint8_t>& RawAudioStream() const { return _rawAudioStream; }
    const platform::AudioBufferDescription& SecondaryBufferDesc() const { return _secondaryBufferDesc; }
    platform::AudioBuffer* SecondaryBuffer() const { return _secondaryBuffer.get(); }
    int32_t MinimumFrequency() const { return _minimumFrequency; }
    int32_t MaximumFrequency() const { return _maximumFrequency; }
    int32_t DefaultFrequency() const { return _defaultFrequency; }

    // Playback-rate factor; 1.0 plays at the recorded rate.
    float Pitch = 0.0f;
    // Linear loudness, meaningful from 0.0 to 1.0.
    float Volume = 0.0f;

    // The buffer frequency that Update sets for a pitch.
    int32_t FrequencyFor(float pitch) const;
    // The buffer volume, in hundredths of a decibel, that Update sets for a volume.
    static int32_t VolumeFor(float volume);

private:
    std::vector<uint8_t> _rawAudioStream;
    platform::AudioBufferDescription _secondaryBufferDesc;
    std::unique_ptr<platform::AudioBuffer> _secondaryBuffer;
    int32_t _minimumFrequency = 0;
    int32_t _maximumFrequency = 0;
    int32_t _defaultFrequency = 0;
};
