/*
 * Plays sound buffers in plain software: callers write sample bytes into buffers, and Render mixes
 * those that play into a block of floats. Each secondary buffer enters itself in the shared Mixer
 * when it is made and leaves when it is destroyed, so Render finds the living ones there. Write
 * decodes bytes to floats at once, and MixInto then only interpolates, scales and adds. Positions
 * advance only through Render, so time in this device passes as fast as its caller asks for
 * output.
 */
#include "platform/software_audio_device.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/floating_point_scope.hpp"

namespace platform {
namespace {
class SoftwareSecondaryBuffer;
}

// State shared by the device and its buffers, so that either may go first.
struct SoftwareAudioDevice::Mixer {
    // The device's constructor keeps this at 1 or more and the channels at 1 or 2, so both can
    // serve as divisors.
    uint32_t OutputSampleRate;
    uint16_t OutputChannels;
    uint32_t CooperativeLevel = 0;
    // Not owned: a buffer's constructor adds its address and its destructor takes it out again.
    std::vector<SoftwareSecondaryBuffer*> Buffers;
};

namespace {
bool IsSupportedFormat(const AudioWaveFormat& format) {
    if (format.Channels < 1 || format.Channels > 2) return false;
    if (format.SamplesPerSecond == 0) return false;
    bool pcm = format.FormatTag == WaveFormatPcm && (format.BitsPerSample == 8 || format.BitsPerSample == 16 ||
                                                     format.BitsPerSample == 24 || format.BitsPerSample == 32);
    bool ieeeFloat = format.FormatTag == WaveFormatIeeeFloat && format.BitsPerSample == 32;
    // Frames must be packed without padding: 16-bit stereo needs 2 * 16 / 8 = 4 bytes. Decoding
    // relies on this, and it also keeps BlockAlign from being 0 where positions are divided by it.
    return (pcm || ieeeFloat) && format.BlockAlign == format.Channels * format.BitsPerSample / 8;
}

// Sample value in -1.0 to 1.0 of the little-endian sample at bytes.
float DecodeSample(const uint8_t* bytes, const AudioWaveFormat& format) {
    switch (format.BitsPerSample) {
        // Unsigned with its middle at 128: 0 gives -1.0, 128 gives 0.0 and 255 gives about 0.992.
        case 8: return (static_cast<int32_t>(bytes[0]) - 128) / 128.0f;
        // The cast restores the sign: the bytes 00 80 form 0x8000, which is -32768 and so -1.0.
        case 16: return static_cast<int16_t>(bytes[0] | bytes[1] << 8) / 32768.0f;
        case 24: {
            // The three bytes go to the top of the 32 bits, so the sample's sign bit becomes the
            // integer's own and the divisor is that of 32-bit samples: 00 00 40 gives 0.5.
            int32_t value =
                static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) << 8 | static_cast<uint32_t>(bytes[1]) << 16 |
                                     static_cast<uint32_t>(bytes[2]) << 24);
            return static_cast<float>(value / 2147483648.0);
        }
        // Only 32-bit samples get here, as IsSupportedFormat admits no other size.
        default: {
            uint32_t bits = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                            static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
            if (format.FormatTag == WaveFormatIeeeFloat) {
                float value;
                std::memcpy(&value, &bits, sizeof value);
                // One NaN or infinity would spoil the sum of all buffers, so it becomes silence.
                // Finite values beyond 1.0 pass unchanged.
                return std::isfinite(value) ? value : 0.0f;
            }
            return static_cast<float>(static_cast<int32_t>(bits) / 2147483648.0);
        }
    }
}

// Holds only a playing state and a volume. It is not in the Mixer's list, so neither of them
// changes what Render produces.
class SoftwarePrimaryBuffer final : public AudioBuffer {
public:
    bool Write(uint32_t, std::span<const uint8_t>, uint32_t) override { return false; }
    bool SetCurrentPosition(uint32_t) override { return false; }
    uint32_t GetCurrentPosition() override { return 0; }
    bool SetFrequency(uint32_t) override { return false; }
    uint32_t GetFrequency() override { return 0; }
    bool SetVolume(int32_t volume) override {
        if (volume < AudioVolumeMinimum || volume > AudioVolumeMaximum) return false;
        _volume = volume;
        return true;
    }
    int32_t GetVolume() override { return _volume; }
    uint32_t GetStatus() override { return _playing ? AudioStatusPlaying | AudioStatusLooping : 0; }
    bool Play(uint32_t, uint32_t flags) override {
        // The primary buffer only plays looping.
        if ((flags & AudioPlayLooping) == 0) return false;
        _playing = true;
        return true;
    }
    bool Stop() override {
        _playing = false;
        return true;
    }

private:
    bool _playing = false;
    int32_t _volume = AudioVolumeMaximum;
};

// Keeps its sound twice: _bytes as written and _samples decoded from it. Write must update both,
// since MixInto reads only _samples.
class SoftwareSecondaryBuffer final : public AudioBuffer {
public:
    SoftwareSecondaryBuffer(std::shared_ptr<SoftwareAudioDevice::Mixer> mixer,
                            const AudioBufferDescription& description)
        : _mixer(std::move(mixer)),
          _format(*description.Format),
          _bytes(description.BufferBytes),
          _frameCount(description.BufferBytes / _format.BlockAlign),
          _samples(static_cast<size_t>(_frameCount) * _format.Channels),
          _frequency(_format.SamplesPerSecond) {
        // Silence is 128 in unsigned 8-bit PCM.
        if (_format.BitsPerSample == 8) std::fill(_bytes.begin(), _bytes.end(), uint8_t{128});
        // The list holds this very address, so the object must stay where it was built.
        _mixer->Buffers.push_back(this);
    }

    ~SoftwareSecondaryBuffer() override {
        auto& buffers = _mixer->Buffers;
        buffers.erase(std::remove(buffers.begin(), buffers.end(), this), buffers.end());
    }

    bool Write(uint32_t offset, std::span<const uint8_t> data, uint32_t) override {
        // An offset right at the end is accepted and writes nothing.
        if (offset > _bytes.size()) return false;
        // Data beyond the end is dropped; it does not wrap round to the start.
        size_t count = std::min(data.size(), _bytes.size() - offset);
        std::copy_n(data.begin(), count, _bytes.begin() + offset);
        size_t block = _format.BlockAlign;
        size_t sampleBytes = _format.BitsPerSample / 8;
        // Decodes every frame the write touched, partly written ones too: with 4-byte frames, 4
        // bytes at offset 6 reach frames 1 and 2. Decoding from _bytes joins the new bytes of such
        // a frame with its old ones.
        for (size_t frame = offset / block; frame < _frameCount && frame * block < offset + count; ++frame)
            for (size_t channel = 0; channel < _format.Channels; ++channel)
                _samples[frame * _format.Channels + channel] =
                    DecodeSample(&_bytes[frame * block + channel * sampleBytes], _format);
        return true;
    }

    bool SetCurrentPosition(uint32_t position) override {
        if (position > _bytes.size()) return false;
        // Rounded down to a frame: with 4-byte frames, position 10 becomes frame 2, which
        // GetCurrentPosition reports as 8.
        _position =
            static_cast<double>(position / _format.BlockAlign);  // NOLINT(bugprone-integer-division): a whole frame
        // The very end counts as the start, so MixInto never begins past the last frame.
        if (_position >= _frameCount) _position = 0.0;
        return true;
    }
    uint32_t GetCurrentPosition() override { return static_cast<uint32_t>(_position) * _format.BlockAlign; }

    bool SetFrequency(uint32_t frequency) override {
        if (frequency == 0) frequency = _format.SamplesPerSecond;  // the buffer's own rate, as DirectSound does
        if (frequency < SoftwareAudioDevice::MinimumSampleRate || frequency > SoftwareAudioDevice::MaximumSampleRate)
            return false;
        // Takes effect at the next MixInto, which works out its step from it; the position stays.
        _frequency = frequency;
        return true;
    }
    uint32_t GetFrequency() override { return _frequency; }

    bool SetVolume(int32_t volume) override {
        if (volume < AudioVolumeMinimum || volume > AudioVolumeMaximum) return false;
        _volume = volume;
        // Worked out once here, so that mixing only has to multiply.
        _gain = SoftwareAudioDevice::GainOf(volume);
        return true;
    }
    int32_t GetVolume() override { return _volume; }

    uint32_t GetStatus() override {
        if (!_playing) return 0;
        return AudioStatusPlaying | (_looping ? AudioStatusLooping : 0);
    }
    // Starts from the current position, so it resumes after Stop. On a buffer already playing it
    // only changes the looping.
    bool Play(uint32_t, uint32_t flags) override {
        _playing = true;
        _looping = (flags & AudioPlayLooping) != 0;
        return true;
    }
    bool Stop() override {
        _playing = false;
        return true;
    }

    // Adds this buffer's next frames, scaled by its gain, into out.
    void MixInto(std::span<float> out, uint32_t outputRate, uint16_t outputChannels) {
        // A buffer that does not play keeps its position and adds nothing.
        if (!_playing || _frameCount == 0) return;
        size_t frames = out.size() / outputChannels;
        // Buffer frames per output frame: 22050 Hz into 44100 Hz gives 0.5, so the sound keeps its
        // pitch.
        double step = static_cast<double>(_frequency) / outputRate;
        double length = static_cast<double>(_frameCount);
        // A silent loop only moves on: at position 90 of 100, 10 frames with step 2 lead to 110,
        // which wraps to 10. A silent buffer that does not loop takes the full way below, where
        // its end is noticed.
        if (_gain == 0.0f && _looping) {
            _position = std::fmod(_position + step * static_cast<double>(frames), length);
            return;
        }
        // The buffer and the device each have one or two channels: a mono
        // buffer plays on both device channels, a stereo one mixes down to mono.
        const bool stereoBuffer = _format.Channels == 2;
        const bool stereoOutput = outputChannels == 2;
        const size_t channels = _format.Channels;
        const float* samples = _samples.data();
        for (size_t frame = 0; frame < frames; ++frame) {
            // Positions lie in 0 to the frame count, so signed conversions serve (one instruction each).
            size_t first = static_cast<size_t>(static_cast<int64_t>(_position));
            // The frame to blend with. After the last one a loop takes frame 0, which joins the
            // ends smoothly; otherwise the last frame is blended with itself, so nothing is read
            // past the end.
            size_t second = first + 1 < _frameCount ? first + 1 : (_looping ? 0 : first);
            float fraction = static_cast<float>(_position - static_cast<double>(static_cast<int64_t>(first)));
            float* target = &out[frame * outputChannels];
            // Linear interpolation: at position 2.25, with 0.4 in frame 2 and 0.8 in frame 3, the
            // result is 0.4 + 0.4 * 0.25 = 0.5.
            auto at = [&](size_t channel) {
                float a = samples[first * channels + channel];
                float b = samples[second * channels + channel];
                return a + (b - a) * fraction;
            };
            if (!stereoBuffer) {
                float value = _gain * at(0);
                target[0] += value;
                if (stereoOutput) target[1] += value;
            } else if (stereoOutput) {
                target[0] += _gain * at(0);
                target[1] += _gain * at(1);
            } else {
                // Half of each side, so two full channels together do not exceed one.
                target[0] += _gain * 0.5f * (at(0) + at(1));
            }
            _position += step;
            if (_position >= length) {
                if (!_looping) {
                    // A sound that has ended stops and goes back to its start, ready for the next
                    // Play; the rest of out keeps what the other buffers added.
                    _playing = false;
                    _position = 0.0;
                    return;
                }
                // A step can be longer than the whole buffer, so one subtraction would not do:
                // with length 1, position 2.5 becomes 0.5.
                _position = std::fmod(_position, length);
            }
        }
    }

private:
    // Shared ownership keeps the Mixer alive for the destructor even when the device has gone
    // first.
    std::shared_ptr<SoftwareAudioDevice::Mixer> _mixer;
    // The order of these members matters, as they are initialized in it: _frameCount divides by
    // _format.BlockAlign, and _samples takes its size from _frameCount.
    AudioWaveFormat _format;
    std::vector<uint8_t> _bytes;
    // Whole frames only: 10 bytes with 4-byte frames give 2, and the last 2 bytes are never heard.
    size_t _frameCount;
    std::vector<float> _samples;  // decoded, interleaved
    double _position = 0.0;       // in frames, with the fraction the resampling reached
    uint32_t _frequency;
    int32_t _volume = AudioVolumeMaximum;
    // The factor for _volume; SetVolume changes both together.
    float _gain = 1.0f;
    bool _playing = false;
    bool _looping = false;
};
}  // namespace

// Output values out of range are adjusted, not refused: a rate of 0 becomes 1, and 6 channels
// become 2.
SoftwareAudioDevice::SoftwareAudioDevice(uint32_t outputSampleRate, uint16_t outputChannels)
    : _mixer(std::make_shared<Mixer>(
          Mixer{std::max<uint32_t>(outputSampleRate, 1), std::clamp<uint16_t>(outputChannels, 1, 2), 0, {}})) {}

SoftwareAudioDevice::~SoftwareAudioDevice() = default;

bool SoftwareAudioDevice::SetCooperativeLevel(uint32_t level) {
    // Only recorded for CooperativeLevel(); mixing does not depend on it.
    _mixer->CooperativeLevel = level;
    return true;
}

std::unique_ptr<AudioBuffer> SoftwareAudioDevice::CreateSoundBuffer(const AudioBufferDescription& description) {
    if ((description.Flags & AudioBufferPrimary) != 0) {
        if (description.Format || description.BufferBytes != 0)
            throw AudioInterfaceError("SoftwareAudioDevice: A primary buffer takes no format and no size.");
        return std::make_unique<SoftwarePrimaryBuffer>();
    }
    // Tested before BlockAlign is used, so the size check below and the buffer's constructor work
    // with a valid frame size.
    if (!description.Format || !IsSupportedFormat(*description.Format))
        throw AudioInterfaceError(
            "SoftwareAudioDevice: Unsupported buffer format; PCM of 8, 16, 24 or 32 bits or 32-bit float, mono or "
            "stereo, is supported.");
    // At least one frame means MixInto never wraps a position by a length of 0.
    if (description.BufferBytes < description.Format->BlockAlign)
        throw AudioInterfaceError("SoftwareAudioDevice: A buffer must hold at least one sample frame.");
    return std::make_unique<SoftwareSecondaryBuffer>(_mixer, description);
}

AudioDeviceCapabilities SoftwareAudioDevice::GetCapabilities() { return {MinimumSampleRate, MaximumSampleRate}; }

uint32_t SoftwareAudioDevice::OutputSampleRate() const { return _mixer->OutputSampleRate; }
uint16_t SoftwareAudioDevice::OutputChannels() const { return _mixer->OutputChannels; }
uint32_t SoftwareAudioDevice::CooperativeLevel() const { return _mixer->CooperativeLevel; }
size_t SoftwareAudioDevice::SecondaryBufferCount() const { return _mixer->Buffers.size(); }

void SoftwareAudioDevice::Render(std::span<float> out) {
    // Cleared first because each buffer adds to what is there; with no buffer playing the result
    // is silence. The sum is not limited, so 0.8 and 0.7 give 1.5.
    std::fill(out.begin(), out.end(), 0.0f);
    // Only whole output frames are mixed: of 7 values in stereo the first 6 are used and the last
    // stays 0.
    size_t whole = out.size() - out.size() % _mixer->OutputChannels;
    for (SoftwareSecondaryBuffer* buffer : _mixer->Buffers)
        buffer->MixInto(out.first(whole), _mixer->OutputSampleRate, _mixer->OutputChannels);
}

// Takes hundredths of a decibel: -2000 is -20 dB and gives 0.1, -600 gives about 0.5, and 0 gives
// 1. The minimum gives exactly 0, which MixInto's shortcut for silent loops tests for.
float SoftwareAudioDevice::GainOf(int32_t volume) {
    if (volume <= AudioVolumeMinimum) return 0.0f;
    // Called in a frame; the C runtime's pow may compute on the x87.
    X87Scope x87;
    return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

}  // namespace platform
