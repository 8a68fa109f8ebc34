/*
 * Loads a wave into memory, then plays it as a loop steered by two public fields. The constructor
 * only parses; SetupSoundBuffer must follow before Update has any effect, and Update then maps
 * Pitch and Volume to device units through FrequencyFor and VolumeFor. Dispose releases the buffer
 * but keeps the samples, so set-up can run again.
 */
#include "motor_noise/motor_audio.hpp"

#include <algorithm>
#include <cmath>

#include "motor_noise/wave_reader.hpp"
#include "platform/ats_error.hpp"
#include "platform/floating_point_scope.hpp"

MotorAudio::MotorAudio(std::istream& stream, std::string_view sourceName) {
    WaveData wave = WaveReader::Read(stream, sourceName);
    _secondaryBufferDesc.Format = wave.Format;
    _secondaryBufferDesc.Flags = SecondaryBufferFlags;
    _secondaryBufferDesc.BufferBytes = static_cast<uint32_t>(wave.Samples.size());
    _rawAudioStream = std::move(wave.Samples);
}

MotorAudio::~MotorAudio() = default;

void MotorAudio::SetupSoundBuffer(platform::AudioDevice* device) {
    if (_secondaryBuffer) throw InvalidOperationError("Already exists SoundBuffer.");
    if (device == nullptr) throw InvalidOperationError("MotorAudio: The audio device is not open.");
    // Held in a local until every step has succeeded, so an exception leaves the object without a
    // buffer and Update stays idle.
    std::unique_ptr<platform::AudioBuffer> buffer = device->CreateSoundBuffer(_secondaryBufferDesc);
    buffer->Write(0, _rawAudioStream, platform::AudioLockEntireBuffer);
    buffer->SetCurrentPosition(0);
    buffer->SetVolume(MinimumVolume);
    platform::AudioDeviceCapabilities capabilities = device->GetCapabilities();
    _minimumFrequency = static_cast<int32_t>(std::min<uint32_t>(capabilities.MinimumSecondarySampleRate, INT32_MAX));
    _maximumFrequency = static_cast<int32_t>(std::min<uint32_t>(capabilities.MaximumSecondarySampleRate, INT32_MAX));
    _defaultFrequency =
        static_cast<int32_t>(std::min<uint32_t>(_secondaryBufferDesc.Format->SamplesPerSecond, INT32_MAX));
    _secondaryBuffer = std::move(buffer);
}

// With a default of 44100 and a maximum of 48000, pitch 1.5 gives 66150 and is cut to 48000. A
// pitch that is 0, negative or not a number ends at the device minimum.
int32_t MotorAudio::FrequencyFor(float pitch) const {
    float p = std::isnan(pitch) || pitch < 0.0f ? 0.0f : pitch;
    float product = static_cast<float>(_defaultFrequency) * p;
    // A product beyond the integer range saturates instead of wrapping.
    int32_t frequency = static_cast<double>(product) >= static_cast<double>(_maximumFrequency)
                            ? _maximumFrequency
                            : static_cast<int32_t>(product);
    frequency = std::max(frequency, _minimumFrequency);
    return std::min(frequency, _maximumFrequency);
}

// Full volume gives log10(1) = 0 and 0.5 gives about -601; at 0.001 or below the result drops
// straight to MinimumVolume.
int32_t MotorAudio::VolumeFor(float volume) {
    float v = std::isnan(volume) ? 0.0f : std::max(std::min(volume, 1.0f), 0.0f);
    if (!(v > 0.001f)) return MinimumVolume;
    // The C runtime's log10 may compute on the x87 (32-bit builds), in a frame.
    platform::X87Scope x87;
    return static_cast<int32_t>(2000.0 * std::log10(1.0 / 1024.0 + static_cast<double>(v) * 1023.0 / 1024.0));
}

void MotorAudio::Update() {
    if (!_secondaryBuffer) return;
    float v = std::isnan(Volume) ? 0.0f : std::max(std::min(Volume, 1.0f), 0.0f);
    _secondaryBuffer->SetFrequency(static_cast<uint32_t>(FrequencyFor(Pitch)));
    _secondaryBuffer->SetVolume(VolumeFor(v));
    // A volume above 0 but no higher than 0.001 keeps the loop running at MinimumVolume; it takes
    // 0 to stop it.
    if (v > 0.0f) {
        // Returning here keeps a running loop from jumping back to its start on each call.
        if ((_secondaryBuffer->GetStatus() & platform::AudioStatusPlaying) != 0) return;
        _secondaryBuffer->SetCurrentPosition(0);
        _secondaryBuffer->Play(0, platform::AudioPlayLooping);
    } else if (_secondaryBuffer->GetStatus() != 0) {
        _secondaryBuffer->Stop();
    }
}

void MotorAudio::Dispose() { _secondaryBuffer.reset(); }
