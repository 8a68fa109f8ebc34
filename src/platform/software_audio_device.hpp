#pragma once
// An audio device in software: looping buffers are resampled to their
// frequency (linear interpolation), scaled by their volume and summed into
// PCM on request. It plays nothing by itself; whoever holds it pulls the mix
// with Render (the render tool writes it to a file, tests measure it).
// Not thread-safe: render and change buffers from one thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/audio_device.hpp"

namespace platform {

class SoftwareAudioDevice final : public AudioDevice {
public:
    // DirectSound's documented range of secondary buffer frequencies.
    static constexpr uint32_t MinimumSampleRate = 100;
    static constexpr uint32_t MaximumSampleRate = 200000;

    explicit SoftwareAudioDevice(uint32_t outputSampleRate = 44100, uint16_t outputChannels = 2);
    ~SoftwareAudioDevice() override;
    SoftwareAudioDevice(const SoftwareAudioDevice&) = delete;
    SoftwareAudioDevice& operator=(const SoftwareAudioDevice&) = delete;

    bool SetCooperativeLevel(uint32_t level) override;
    // Secondary buffers take PCM of 8, 16, 24 or 32 bits or 32-bit float,
    // mono or stereo; anything else raises AudioInterfaceError.
    std::unique_ptr<AudioBuffer> CreateSoundBuffer(const AudioBufferDescription& description) override;
    AudioDeviceCapabilities GetCapabilities() override;

    uint32_t OutputSampleRate() const;
    uint16_t OutputChannels() const;
    uint32_t CooperativeLevel() const;
    // Secondary buffers that exist (created and not yet destroyed).
    size_t SecondaryBufferCount() const;

    // Overwrites out (interleaved frames of OutputChannels samples; a partial
    // last frame is left zero) with the next stretch of the mix and advances
    // every playing buffer by it. Allocates nothing.
    void Render(std::span<float> out);

    // Linear gain of a volume in hundredths of a decibel: 10^(volume/2000),
    // exactly 0 at AudioVolumeMinimum and below.
    static float GainOf(int32_t volume);

    struct Mixer;

private:
    std::shared_ptr<Mixer> _mixer;
};

}  // namespace platform
