/*
 * Blends the curves of two directions into each track's pitch and volume, and keeps the audio
 * device that all motor noises share. Startup has to succeed before SetMotorTracks is given
 * tracks; Update then recomputes them from the current inputs. SetMotorTracks leaves a dispose
 * callback for each track in the shared state, and Cleanup runs these before it releases the
 * primary buffer and the device.
 */
#include "motor_noise/ats_motor_noise.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <system_error>
#include <thread>

#include "platform/ats_error.hpp"

AtsMotorNoise::AudioState& AtsMotorNoise::State() {
    static AudioState* state = new AudioState();
    return *state;
}

AtsMotorNoise::AtsMotorNoise(ParameterTables positiveDirectionParameters, ParameterTables negativeDirectionParameters)
    : _positiveDirectionParameters(std::move(positiveDirectionParameters)),
      _negativeDirectionParameters(std::move(negativeDirectionParameters)) {}

void AtsMotorNoise::SetMotorTracks(std::vector<MotorTrack> motorTracks) {
    // An empty list is accepted without a device, so tracks can be dropped at any time. The test
    // comes before the move, so a refusal leaves the present tracks in place.
    if (!motorTracks.empty() && !IsOpen())
        throw InvalidOperationError(
            "AtsMotorNoise: The audio device is not open; Startup must succeed before tracks are set up.");
    _motorTracks = std::move(motorTracks);
    for (MotorTrack& track : _motorTracks) {
        // Registered before set-up, so that a track whose set-up throws is still disposed by
        // Cleanup. The callback holds the audio and not the track, because the vector may be
        // replaced or destroyed before Cleanup runs.
        State().DisposeActionDelegate.emplace_back([audio = track.SharedAudio()] { audio->Dispose(); });
        track.SetupAudio(State().DirectSoundDevice.get());
    }
}

// Adds to what the track already holds, so that both directions can contribute. The curve's number
// is looked up as a track index; a curve without a track is skipped.
void AtsMotorNoise::AddPitch(const AtsMotorNoiseTable& curves, float x, float weight) const {
    for (int32_t index = 0; index < curves.Length(); ++index)
        if (const MotorTrack* track = MotorTrackExtensions::FindByIndex(_motorTracks, index))
            track->Audio().Pitch += curves.Tracks()[static_cast<size_t>(index)].Item(x) * weight;
}

void AtsMotorNoise::AddVolume(const AtsMotorNoiseTable& curves, float x, float weight) const {
    for (int32_t index = 0; index < curves.Length(); ++index)
        if (const MotorTrack* track = MotorTrackExtensions::FindByIndex(_motorTracks, index))
            track->Audio().Volume += curves.Tracks()[static_cast<size_t>(index)].Item(x) * weight * Volume;
}

void AtsMotorNoise::Update() {
    if (_motorTracks.empty()) return;
    float x = std::fabs(Position);
    // A ratio of 1.4 counts as 1, so neither weight turns negative and the two always add up to 1.
    float r = std::max(std::min(DirectionMixtureRatio, 1.0f), 0.0f);
    // The four calls below accumulate, so each update has to start from zero or the last one's
    // values would pile up. With r = 0.25, pitch curves reading 1.0 and 2.0 give 0.25 * 1.0 + 0.75
    // * 2.0 = 1.75.
    AtsMotorNoiseMotorTrackExtensions::SetParameter(_motorTracks, 0.0f, 0.0f);
    AddPitch(_positiveDirectionParameters.Pitch(), x, r);
    AddVolume(_positiveDirectionParameters.Volume(), x, r);
    AddPitch(_negativeDirectionParameters.Pitch(), x, 1.0f - r);
    AddVolume(_negativeDirectionParameters.Volume(), x, 1.0f - r);
    AtsMotorNoiseMotorTrackExtensions::Update(_motorTracks);
}

void AtsMotorNoise::Startup() {
    // Asked here as well as in the overload, so that a repeated call does not open a second device
    // just to discard it.
    if (IsOpen()) return;
    Startup(platform::OpenDefaultAudioDevice());
}

void AtsMotorNoise::Startup(std::unique_ptr<platform::AudioDevice> device) {
    if (IsOpen()) return;
    if (!device) throw InvalidArgumentError("AtsMotorNoise: Startup needs an audio device.");
    AudioState& audio = State();
    // What a failed Startup left behind.
    audio.PrimaryBuffer.reset();
    // Destroys any earlier device, which is why its primary buffer had to go first. Until a new
    // buffer is stored IsOpen stays false, so a failure in between lets the next Startup try
    // again.
    audio.DirectSoundDevice = std::move(device);
    if (!audio.DirectSoundDevice->SetCooperativeLevel(platform::AudioCooperativePriority))
        throw InvalidOperationError("Initializing DirectSound was failed.");
    audio.PrimaryBufferDesc = platform::AudioBufferDescription{platform::AudioBufferPrimary, 0, std::nullopt};
    audio.PrimaryBuffer = audio.DirectSoundDevice->CreateSoundBuffer(audio.PrimaryBufferDesc);
    audio.PrimaryBuffer->Play(0, platform::AudioPlayLooping);
}

void AtsMotorNoise::DisposeThread() {
    AudioState& audio = State();
    for (const std::function<void()>& dispose : audio.DisposeActionDelegate) {
        try {
            if (dispose) dispose();
        } catch (...) {
            // Nothing may escape the disposal thread; the next track goes on.
        }
    }
    // The buffer goes before the device that created it, and both after the tracks' audio.
    audio.PrimaryBuffer.reset();
    audio.DirectSoundDevice.reset();
    audio.DisposeActionDelegate.clear();
}

void AtsMotorNoise::Cleanup() {
    enum State : int { NotStarted, Running, Finished };
    // Shared with the thread, which may outlive this call when a bound runs out.
    auto state = std::make_shared<std::atomic<int>>(NotStarted);
    std::thread thread;
    try {
        thread = std::thread([state] {
            state->store(Running);
            DisposeThread();
            state->store(Finished);
        });
    } catch (const std::system_error&) {
        // No thread to be had: release on this one.
        DisposeThread();
        // The release is already complete, so there is nothing to wait for.
        return;
    }

    using Clock = std::chrono::steady_clock;
    constexpr auto Bound = std::chrono::milliseconds(5000);
    // Tests the condition before the clock, so a state already reached returns at once.
    auto waitUntil = [&](auto done) {
        auto begin = Clock::now();
        while (!done() && Clock::now() - begin <= Bound) std::this_thread::yield();
    };
    // Each wait has its own bound, so a thread that never starts holds the caller for about 10
    // seconds.
    waitUntil([&] { return state->load() != NotStarted; });
    waitUntil([&] { return state->load() == Finished; });
    // Destroying a joinable std::thread ends the process, so it must be joined or detached.
    // Joining only after Finished keeps the bound, as the thread has no work left by then.
    if (state->load() == Finished)
        thread.join();
    else
        thread.detach();
}
