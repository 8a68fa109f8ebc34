/*
 * Implements the audio interface on DirectSound. OpenDefaultAudioDevice creates the COM device and
 * hands it to a DirectSoundDevice, which in turn wraps the buffers it creates; each wrapper owns
 * one COM reference and releases it in its destructor. Opening the device, creating a buffer and
 * reading the capabilities throw AudioInterfaceError with the HRESULT in the text, while the other
 * operations turn a failed call into false or a fallback value.
 */
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <dsound.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/audio_device.hpp"

namespace platform {
namespace {
// The result is printed as eight hex digits, so 0x80004005 ends the text with "failed
// (0x80004005)."; with its prefix and terminator the code takes 11 of the 16 characters.
std::string Failure(const char* operation, HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    return std::string("DirectSound: ") + operation + " failed (" + code + ").";
}

// The main window of this process: its first visible top-level window without
// an owner. A process without one (a console host, a test) falls back to the
// foreground window and at last to the desktop window.
struct WindowSearch {
    // ProcessId goes in; Found comes out and stays null while no window has matched.
    DWORD ProcessId;
    HWND Found;
};

// Called by EnumWindows for one top-level window after another. TRUE asks for the next and FALSE
// ends the enumeration, so the first match is kept.
BOOL CALLBACK TakeMainWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId != search->ProcessId || !IsWindowVisible(window) || GetWindow(window, GW_OWNER) != nullptr)
        return TRUE;
    search->Found = window;
    return FALSE;
}

HWND MainWindowOfProcess() {
    WindowSearch search{GetCurrentProcessId(), nullptr};
    // The callback's FALSE makes EnumWindows itself return FALSE, so its result does not tell
    // success from failure; Found does.
    EnumWindows(TakeMainWindow, reinterpret_cast<LPARAM>(&search));
    if (search.Found != nullptr) return search.Found;
    if (HWND foreground = GetForegroundWindow(); foreground != nullptr) return foreground;
    return GetDesktopWindow();
}

class DirectSoundBuffer final : public AudioBuffer {
public:
    // Takes over the caller's reference without an AddRef, so the caller must not release it.
    // Copying is deleted because two wrappers would release the same reference twice.
    explicit DirectSoundBuffer(IDirectSoundBuffer* buffer) : _buffer(buffer) {}
    ~DirectSoundBuffer() override { _buffer->Release(); }
    DirectSoundBuffer(const DirectSoundBuffer&) = delete;
    DirectSoundBuffer& operator=(const DirectSoundBuffer&) = delete;

    bool Write(uint32_t offset, std::span<const uint8_t> data, uint32_t lockFlags) override {
        void* first = nullptr;
        void* second = nullptr;
        DWORD firstBytes = 0;
        DWORD secondBytes = 0;
        // The buffer is circular, so a range that passes its end comes back in two pieces: 300
        // bytes at offset 900 of a 1000-byte buffer give 100 bytes in first and 200 in second.
        // Without a wrap second is null.
        if (FAILED(_buffer->Lock(offset, static_cast<DWORD>(data.size()), &first, &firstBytes, &second, &secondBytes,
                                 lockFlags)))
            return false;
        // With AudioLockEntireBuffer the whole buffer is locked whatever the size of data, so both
        // copies are also limited to the bytes data still has; the rest of the buffer is not
        // written.
        size_t firstCount = std::min<size_t>(firstBytes, data.size());
        std::memcpy(first, data.data(), firstCount);
        if (second != nullptr) {
            size_t secondCount = std::min<size_t>(secondBytes, data.size() - firstCount);
            std::memcpy(second, data.data() + firstCount, secondCount);
        }
        return SUCCEEDED(_buffer->Unlock(first, firstBytes, second, secondBytes));
    }

    bool SetCurrentPosition(uint32_t position) override { return SUCCEEDED(_buffer->SetCurrentPosition(position)); }
    uint32_t GetCurrentPosition() override {
        DWORD play = 0;
        DWORD write = 0;
        return SUCCEEDED(_buffer->GetCurrentPosition(&play, &write)) ? play : 0;
    }
    bool SetFrequency(uint32_t frequency) override { return SUCCEEDED(_buffer->SetFrequency(frequency)); }
    uint32_t GetFrequency() override {
        DWORD frequency = 0;
        return SUCCEEDED(_buffer->GetFrequency(&frequency)) ? frequency : 0;
    }
    bool SetVolume(int32_t volume) override { return SUCCEEDED(_buffer->SetVolume(volume)); }
    int32_t GetVolume() override {
        LONG volume = 0;
        // A volume that cannot be read counts as silence, since 0 would mean full volume.
        return SUCCEEDED(_buffer->GetVolume(&volume)) ? volume : AudioVolumeMinimum;
    }
    uint32_t GetStatus() override {
        DWORD status = 0;
        return SUCCEEDED(_buffer->GetStatus(&status)) ? status : 0;
    }
    bool Play(uint32_t priority, uint32_t flags) override { return SUCCEEDED(_buffer->Play(0, priority, flags)); }
    bool Stop() override { return SUCCEEDED(_buffer->Stop()); }

private:
    IDirectSoundBuffer* _buffer;
};

class DirectSoundDevice final : public AudioDevice {
public:
    explicit DirectSoundDevice(IDirectSound8* device) : _device(device) {}
    ~DirectSoundDevice() override { _device->Release(); }
    DirectSoundDevice(const DirectSoundDevice&) = delete;
    DirectSoundDevice& operator=(const DirectSoundDevice&) = delete;

    bool SetCooperativeLevel(uint32_t level) override {
        return SUCCEEDED(_device->SetCooperativeLevel(MainWindowOfProcess(), level));
    }

    std::unique_ptr<AudioBuffer> CreateSoundBuffer(const AudioBufferDescription& description) override {
        // Declared outside the if because native points to it until CreateSoundBuffer returns.
        // Without a Format, lpwfxFormat stays null, as DirectSound requires for the primary
        // buffer.
        WAVEFORMATEX format{};
        DSBUFFERDESC native{};
        native.dwSize = sizeof native;
        native.dwFlags = description.Flags;
        native.dwBufferBytes = description.BufferBytes;
        if (description.Format) {
            format.wFormatTag = description.Format->FormatTag;
            format.nChannels = description.Format->Channels;
            format.nSamplesPerSec = description.Format->SamplesPerSecond;
            format.nAvgBytesPerSec = description.Format->AverageBytesPerSecond;
            format.nBlockAlign = description.Format->BlockAlign;
            format.wBitsPerSample = description.Format->BitsPerSample;
            format.cbSize = 0;
            native.lpwfxFormat = &format;
        }
        IDirectSoundBuffer* buffer = nullptr;
        HRESULT result = _device->CreateSoundBuffer(&native, &buffer, nullptr);
        if (FAILED(result) || buffer == nullptr) throw AudioInterfaceError(Failure("CreateSoundBuffer", result));
        return std::make_unique<DirectSoundBuffer>(buffer);
    }

    AudioDeviceCapabilities GetCapabilities() override {
        DSCAPS caps{};
        caps.dwSize = sizeof caps;
        HRESULT result = _device->GetCaps(&caps);
        if (FAILED(result)) throw AudioInterfaceError(Failure("GetCaps", result));
        return {caps.dwMinSecondarySampleRate, caps.dwMaxSecondarySampleRate};
    }

private:
    IDirectSound8* _device;
};
}  // namespace

std::unique_ptr<AudioDevice> OpenDefaultAudioDevice() {
    IDirectSound8* device = nullptr;
    // The null first argument selects the default playback device.
    HRESULT result = DirectSoundCreate8(nullptr, &device, nullptr);
    if (FAILED(result) || device == nullptr) throw AudioInterfaceError(Failure("DirectSoundCreate8", result));
    return std::make_unique<DirectSoundDevice>(device);
}

}  // namespace platform
