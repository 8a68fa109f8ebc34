#pragma once
// The audio output used by the motor noise: a device with looping sound
// buffers whose frequency and volume can be changed at any time. Values and
// flags are those of DirectSound, which the Windows build uses; the software
// mixer (software_audio_device.hpp) offers the same operations on every build.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/ats_error.hpp"

namespace platform {

// Buffer description flags.
inline constexpr uint32_t AudioBufferPrimary = 0x1;                  // DSBCAPS_PRIMARYBUFFER
inline constexpr uint32_t AudioBufferControlFrequency = 0x20;        // DSBCAPS_CTRLFREQUENCY
inline constexpr uint32_t AudioBufferControlPan = 0x40;              // DSBCAPS_CTRLPAN
inline constexpr uint32_t AudioBufferControlVolume = 0x80;           // DSBCAPS_CTRLVOLUME
inline constexpr uint32_t AudioBufferGetCurrentPosition2 = 0x10000;  // DSBCAPS_GETCURRENTPOSITION2

inline constexpr uint32_t AudioCooperativePriority = 2;  // DSSCL_PRIORITY
inline constexpr uint32_t AudioPlayLooping = 1;          // DSBPLAY_LOOPING
inline constexpr uint32_t AudioLockEntireBuffer = 2;     // DSBLOCK_ENTIREBUFFER
inline constexpr uint32_t AudioStatusPlaying = 1;        // DSBSTATUS_PLAYING
inline constexpr uint32_t AudioStatusLooping = 4;        // DSBSTATUS_LOOPING

inline constexpr int32_t AudioVolumeMinimum = -10000;  // silence, hundredths of a decibel
inline constexpr int32_t AudioVolumeMaximum = 0;

inline constexpr uint16_t WaveFormatPcm = 1;
inline constexpr uint16_t WaveFormatIeeeFloat = 3;

// The fields of a WAVEFORMATEX without extra bytes.
struct AudioWaveFormat {
    uint16_t FormatTag = 0;
    uint16_t Channels = 0;
    uint32_t SamplesPerSecond = 0;
    uint32_t AverageBytesPerSecond = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
};

struct AudioBufferDescription {
    uint32_t Flags = 0;
    uint32_t BufferBytes = 0;
    std::optional<AudioWaveFormat> Format;  // none for the primary buffer
};

struct AudioDeviceCapabilities {
    uint32_t MinimumSecondarySampleRate = 0;
    uint32_t MaximumSecondarySampleRate = 0;
};

// An operation of the audio interface that failed where the caller cannot go on.
class AudioInterfaceError : public AtsError {
public:
    using AtsError::AtsError;
};

// A sound buffer. Destroying it releases it. Operations report success; the
// motor noise goes on whatever they report.
class AudioBuffer {
public:
    virtual ~AudioBuffer() = default;

    // Copies data into the buffer from offset (bytes) on.
    virtual bool Write(uint32_t offset, std::span<const uint8_t> data, uint32_t lockFlags) = 0;
    // Play position in bytes.
    virtual bool SetCurrentPosition(uint32_t position) = 0;
    virtual uint32_t GetCurrentPosition() = 0;
    // Playback rate in samples per second.
    virtual bool SetFrequency(uint32_t frequency) = 0;
    virtual uint32_t GetFrequency() = 0;
    // Attenuation in hundredths of a decibel, AudioVolumeMinimum to AudioVolumeMaximum.
    virtual bool SetVolume(int32_t volume) = 0;
    virtual int32_t GetVolume() = 0;
    // AudioStatus* bits.
    virtual uint32_t GetStatus() = 0;
    virtual bool Play(uint32_t priority, uint32_t flags) = 0;
    virtual bool Stop() = 0;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;

    // Sets the cooperative level for the main window of the current process.
    virtual bool SetCooperativeLevel(uint32_t level) = 0;
    // Raises AudioInterfaceError when the buffer cannot be created.
    virtual std::unique_ptr<AudioBuffer> CreateSoundBuffer(const AudioBufferDescription& description) = 0;
    virtual AudioDeviceCapabilities GetCapabilities() = 0;
};

// The system's default playback device: DirectSound on Windows, a software
// mixer whose output nobody takes elsewhere. Raises AudioInterfaceError.
std::unique_ptr<AudioDevice> OpenDefaultAudioDevice();

}  // namespace platform
