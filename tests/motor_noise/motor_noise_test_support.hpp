/*
 * Supplies the tests with sound to play, devices to play it on and ways to measure the result.
 * Wave bytes are assembled chunk by chunk and parsed into a MotorAudio, whose buffer a software
 * mixer then renders into a vector of samples for the frequency and RMS functions. The scripted
 * device wraps that mixer, can be told to fail, and hands out buffers that count calls; both write
 * to one shared log, releases included. SoftwareDeviceTest instead installs the plain mixer as the
 * module's device.
 */
#pragma once
// Wave files built in memory, a software mixer set up as the module's device,
// and measurements of rendered sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "motor_noise/ats_motor_noise.hpp"
#include "motor_noise/motor_audio.hpp"
#include "platform/software_audio_device.hpp"

namespace motor_noise_test {

// Writes the low byte first, as RIFF requires: 0x1234 becomes 34 12. Bits above the lowest 16 are
// dropped.
inline void PutU16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
inline void PutU32(std::vector<uint8_t>& out, uint32_t value) {
    PutU16(out, value & 0xFFFF);
    PutU16(out, value >> 16);
}

// The body of a 16-byte format chunk.
inline std::vector<uint8_t> FormatChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    std::vector<uint8_t> body;
    // Bytes per frame over all channels: 2 channels of 16 bits give 4. The byte rate below is this
    // times the sample rate.
    uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
    PutU16(body, tag);
    PutU16(body, channels);
    PutU32(body, rate);
    PutU32(body, rate * blockAlign);
    PutU16(body, blockAlign);
    PutU16(body, bits);
    return body;
}

// A RIFF WAVE file of the given chunks, each padded to an even length.
class RiffBuilder {
public:
    // Appends one chunk and returns the builder for chaining. A size passed in replaces the one in
    // the header alone, so a test can declare a length that differs from the body.
    RiffBuilder& Chunk(const std::string& id, const std::vector<uint8_t>& body, std::optional<uint32_t> size = {}) {
        _body.insert(_body.end(), id.begin(), id.end());
        PutU32(_body, size.value_or(static_cast<uint32_t>(body.size())));
        _body.insert(_body.end(), body.begin(), body.end());
        // The padding byte follows the real body length and is not counted in the chunk's size
        // field.
        if (body.size() % 2 != 0) _body.push_back(0);
        return *this;
    }
    std::string Bytes() const {
        std::vector<uint8_t> out{'R', 'I', 'F', 'F'};
        // The size field leaves out its own 8-byte header but counts the 4 letters of WAVE. A
        // format chunk of 8 + 16 bytes and a data chunk of 8 + 4410 give 4442 + 4 = 4446.
        PutU32(out, static_cast<uint32_t>(_body.size() + 4));
        out.insert(out.end(), {'W', 'A', 'V', 'E'});
        out.insert(out.end(), _body.begin(), _body.end());
        // Built from a range, so zero bytes inside the wave do not cut the string short.
        return std::string(out.begin(), out.end());
    }

private:
    std::vector<uint8_t> _body;
};

inline std::vector<uint8_t> Pcm16(const std::vector<float>& samples) {
    std::vector<uint8_t> out;
    for (float sample : samples) {
        // Clamping comes first because a larger sample would wrap round to the opposite sign in 16
        // bits. Both ends scale by 32767, so -1 gives -32767 and the wave stays symmetric.
        long value = std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f);
        PutU16(out, static_cast<uint16_t>(static_cast<int16_t>(value)));
    }
    return out;
}

// A mono 16-bit sine of a whole number of cycles, so that it loops seamlessly.
inline std::string SineWave(double frequency, uint32_t rate, double seconds, float amplitude = 0.5f) {
    // The loop has no jump when frequency times seconds is a whole number, which is up to the
    // caller: 441 Hz over 1.0 s makes 441 cycles in 22050 samples.
    size_t count = static_cast<size_t>(std::lround(rate * seconds));
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / rate));
    return RiffBuilder().Chunk("fmt ", FormatChunk(1, 1, rate, 16)).Chunk("data", Pcm16(samples)).Bytes();
}

// The stream ends with this call, so the sound has to read its data in the constructor. The name
// stands in for a file name.
inline std::shared_ptr<MotorAudio> AudioOf(const std::string& bytes, const std::string& name = "test.wav") {
    std::istringstream stream(bytes);
    return std::make_shared<MotorAudio>(stream, name);
}

// Rising zero crossings per second of a mono signal.
inline double ZeroCrossingFrequency(const std::vector<float>& samples, uint32_t rate) {
    size_t first = 0;
    size_t last = 0;
    size_t crossings = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        // The second comparison includes 0, so a sample of exactly 0 on the way up is counted
        // once, at that sample.
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    // A single crossing spans no interval, and dividing by last - first would then be a division
    // by zero.
    if (crossings < 2) return 0.0;
    // n crossings enclose n - 1 whole cycles. Crossings at samples 100, 200 and 300 at 44100 Hz
    // give 2 * 44100 / 200 = 441 Hz, whatever the phase at either end.
    return (crossings - 1) * static_cast<double>(rate) / static_cast<double>(last - first);
}

inline double Rms(const std::vector<float>& samples) {
    double sum = 0.0;
    for (float sample : samples) sum += static_cast<double>(sample) * sample;
    // An empty signal counts as silence, which avoids dividing by zero.
    return samples.empty() ? 0.0 : std::sqrt(sum / samples.size());
}

// Forwards to a software buffer, counting calls and logging its release.
class RecordingBuffer final : public platform::AudioBuffer {
public:
    RecordingBuffer(std::unique_ptr<platform::AudioBuffer> inner, std::string name,
                    std::shared_ptr<std::vector<std::string>> log)
        : _inner(std::move(inner)), _name(std::move(name)), _log(std::move(log)) {}
    // Logs before the members go, so the entry precedes the release of the wrapped buffer. The
    // shared log keeps this valid even if the test's own pointer is gone.
    ~RecordingBuffer() override { _log->push_back("release " + _name); }
    const std::string& Name() const { return _name; }

    bool Write(uint32_t offset, std::span<const uint8_t> data, uint32_t flags) override {
        // Calls are counted before they are forwarded, so one that the inner buffer refuses counts
        // too.
        ++Writes;
        return _inner->Write(offset, data, flags);
    }
    bool SetCurrentPosition(uint32_t position) override {
        ++PositionChanges;
        return _inner->SetCurrentPosition(position);
    }
    uint32_t GetCurrentPosition() override { return _inner->GetCurrentPosition(); }
    bool SetFrequency(uint32_t frequency) override { return _inner->SetFrequency(frequency); }
    uint32_t GetFrequency() override { return _inner->GetFrequency(); }
    bool SetVolume(int32_t volume) override { return _inner->SetVolume(volume); }
    int32_t GetVolume() override { return _inner->GetVolume(); }
    uint32_t GetStatus() override { return _inner->GetStatus(); }
    bool Play(uint32_t priority, uint32_t flags) override {
        ++Plays;
        LastPlayFlags = flags;
        return _inner->Play(priority, flags);
    }
    bool Stop() override {
        ++Stops;
        return _inner->Stop();
    }

    // Open to the tests, which compare them to tell a real restart or stop from an Update that
    // left the buffer alone.
    int Writes = 0, PositionChanges = 0, Plays = 0, Stops = 0;
    uint32_t LastPlayFlags = 0;

private:
    std::unique_ptr<platform::AudioBuffer> _inner;
    std::string _name;
    std::shared_ptr<std::vector<std::string>> _log;
};

// A software mixer with scripted capabilities and failures that logs what
// happens to it and its buffers.
struct DeviceScript {
    // This struct stands outside the device class because its member initialisers must be complete
    // before the class can use {} as a default argument.
    bool CooperativeLevelFails = false;
    bool PrimaryBufferFails = false;
    platform::AudioDeviceCapabilities Capabilities{100, 200000};
};

// Creates its buffers through an inner mono mixer, so playback behaves as in the software device
// while calls can be made to fail on request.
class ScriptedAudioDevice final : public platform::AudioDevice {
public:
    using Script = DeviceScript;

    ScriptedAudioDevice(std::shared_ptr<std::vector<std::string>> log, std::string name, Script script = {},
                        uint32_t outputRate = 44100)
        : _log(std::move(log)), _name(std::move(name)), _script(script), _mixer(outputRate, 1) {}
    ~ScriptedAudioDevice() override {
        // Compares the destroying thread with the one that ran the constructor, so a test can see
        // where the module releases its device.
        bool elsewhere = std::this_thread::get_id() != _createdOn;
        _log->push_back("release " + _name + (elsewhere ? " on another thread" : ""));
    }

    bool SetCooperativeLevel(uint32_t level) override {
        // Logged before the result is returned, so a refused attempt appears in the log as well.
        _log->push_back(_name + " cooperative level " + std::to_string(level));
        return !_script.CooperativeLevelFails;
    }
    std::unique_ptr<platform::AudioBuffer> CreateSoundBuffer(
        const platform::AudioBufferDescription& description) override {
        bool primary = (description.Flags & platform::AudioBufferPrimary) != 0;
        // Throws before anything is logged or created, so a refused primary buffer leaves no trace
        // in the log.
        if (primary && _script.PrimaryBufferFails) throw platform::AudioInterfaceError("primary buffer refused");
        // The counter moves for secondary buffers alone and starts at 1, which gives names such as
        // "device buffer 1".
        std::string name = primary ? _name + " primary" : _name + " buffer " + std::to_string(++_buffers);
        _log->push_back("create " + name);
        return std::make_unique<RecordingBuffer>(_mixer.CreateSoundBuffer(description), name, _log);
    }
    platform::AudioDeviceCapabilities GetCapabilities() override { return _script.Capabilities; }

    // Gives access to the mixer itself, for rendering and for counting the secondary buffers still
    // alive.
    platform::SoftwareAudioDevice& Mixer() { return _mixer; }

private:
    std::shared_ptr<std::vector<std::string>> _log;
    std::string _name;
    Script _script;
    platform::SoftwareAudioDevice _mixer;
    int _buffers = 0;
    // Initialised during construction, and therefore on the thread that builds the device.
    std::thread::id _createdOn = std::this_thread::get_id();
};

inline RecordingBuffer& RecordingBufferOf(const MotorAudio& audio) {
    // The cast yields null both for a missing buffer and for one of another type, so either ends
    // in the exception.
    auto* buffer = dynamic_cast<RecordingBuffer*>(audio.SecondaryBuffer());
    if (buffer == nullptr) throw std::logic_error("the sound has no recording buffer");
    return *buffer;
}

// Opens a mono software mixer as the module's device and cleans up afterwards.
class SoftwareDeviceTest : public ::testing::Test {
protected:
    static constexpr uint32_t OutputRate = 44100;

    void SetUp() override {
        // Has to come first: with a device still open, Startup would discard the new one and Mixer
        // would point to a destroyed object.
        AtsMotorNoise::Cleanup();
        auto device = std::make_unique<platform::SoftwareAudioDevice>(OutputRate, 1);
        // Taken before ownership moves to the module; the pointer is valid until the next Cleanup.
        Mixer = device.get();
        AtsMotorNoise::Startup(std::move(device));
    }
    void TearDown() override { AtsMotorNoise::Cleanup(); }

    // Advances the playing buffers by the rendered time, so two calls in a row return consecutive
    // stretches of sound. Being mono, 1.0 s is 44100 samples.
    std::vector<float> Render(double seconds) {
        std::vector<float> out(static_cast<size_t>(std::lround(seconds * OutputRate)));
        Mixer->Render(out);
        return out;
    }

    platform::SoftwareAudioDevice* Mixer = nullptr;
};

}  // namespace motor_noise_test
