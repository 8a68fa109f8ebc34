#include "platform/audio_device.hpp"
#include "platform/software_audio_device.hpp"

namespace platform {
// No system audio here: the default device is a software mixer whose output
// nobody takes, so a motor noise runs (silently) just as it does on Windows.
std::unique_ptr<AudioDevice> OpenDefaultAudioDevice() { return std::make_unique<SoftwareAudioDevice>(); }
}  // namespace platform
