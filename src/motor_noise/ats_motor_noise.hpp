#pragma once
// A motor noise: from one input, Position, the pitch and volume of every
// track follow curves of two directions, blended by DirectionMixtureRatio and
// scaled by Volume. The static part is the module-wide audio device shared by
// every motor noise, opened by Startup and released by Cleanup.
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "motor_noise/motor_track.hpp"
#include "motor_noise/parameter_tables.hpp"
#include "platform/audio_device.hpp"

class AtsMotorNoise {
public:
    AtsMotorNoise(ParameterTables positiveDirectionParameters, ParameterTables negativeDirectionParameters);

    const ParameterTables& PositiveDirectionParameters() const { return _positiveDirectionParameters; }
    const ParameterTables& NegativeDirectionParameters() const { return _negativeDirectionParameters; }
    // Empty until SetMotorTracks.
    std::span<const MotorTrack> MotorTracks() const { return _motorTracks; }

    // Master factor on every volume contribution.
    float Volume = 1.0f;
    // Input; its absolute value is where every curve is read.
    float Position = 0.0f;
    // Weight of the positive-direction curves, used limited to 0.0 to 1.0.
    float DirectionMixtureRatio = 1.0f;

    // Takes the tracks; registers each for Cleanup and sets it up on the
    // module's device, in array order. InvalidOperationError, with nothing
    // taken, for tracks while the device is not open; set-up errors propagate.
    void SetMotorTracks(std::vector<MotorTrack> motorTracks);

    // Sets every track's pitch and volume from the curves and updates its
    // sound. Without tracks it does nothing. Allocates nothing.
    void Update();

    // Opens the system's default audio device and plays its primary buffer.
    // InvalidOperationError "Initializing DirectSound was failed." when the
    // cooperative level cannot be set (the device stays stored, for Cleanup);
    // other errors of the audio interface propagate. While a device is open
    // with its primary buffer, a second call changes nothing; after a
    // failed call, the next one releases what was stored and begins afresh.
    static void Startup();
    // The same with a given device (tests, tools: a software mixer).
    static void Startup(std::unique_ptr<platform::AudioDevice> device);
    // Releases every registered track, the primary buffer and the device on a
    // disposal thread, waiting at most 5000 ms for it to start and 5000 ms for
    // it to finish. Without anything open it releases nothing; running it
    // again is harmless.
    static void Cleanup();

    // The open device, or null.
    static platform::AudioDevice* Device() { return State().DirectSoundDevice.get(); }
    static platform::AudioBuffer* PrimaryBuffer() { return State().PrimaryBuffer.get(); }
    static const platform::AudioBufferDescription& PrimaryBufferDesc() { return State().PrimaryBufferDesc; }
    // Number of callbacks on the dispose list.
    static size_t DisposeListLength() { return State().DisposeActionDelegate.size(); }

private:
    static void DisposeThread();
    // The module-wide audio, one set shared by every motor noise.
    struct AudioState {
        std::unique_ptr<platform::AudioDevice> DirectSoundDevice;
        platform::AudioBufferDescription PrimaryBufferDesc;
        std::unique_ptr<platform::AudioBuffer> PrimaryBuffer;
        // Callbacks run in the order added; SetMotorTracks adds each track's Dispose.
        std::vector<std::function<void()>> DisposeActionDelegate;
    };
    // Never destroyed: what no Cleanup released stays with the process, so
    // that no audio object is released while the module unloads.
    static AudioState& State();
    static bool IsOpen() { return State().DirectSoundDevice && State().PrimaryBuffer; }
    void AddPitch(const AtsMotorNoiseTable& curves, float x, float weight) const;
    void AddVolume(const AtsMotorNoiseTable& curves, float x, float weight) const;

    ParameterTables _positiveDirectionParameters;
    ParameterTables _negativeDirectionParameters;
    std::vector<MotorTrack> _motorTracks;
};
