#pragma once
// The one reader of recording files (recording_format.hpp): the header, then
// one call after another, with both arrays of every frame rebuilt in full.
// Any damage is an error naming the file and the byte where it was found.
#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/ats_records.hpp"
#include "recording/recording_format.hpp"

namespace recording {
class RecordingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RecordingInfo {
    uint32_t Version = 0;
    uint32_t PointerBits = 0;  // of the recorder: 32 or 64
    std::string ModulePath;    // the module the recorder drove, as it named it
};

struct RecordedCall {
    CallKind Kind = CallKind::End;
    uint64_t Offset = 0;  // of the record in the file
    int32_t Value = 0;    // the integer argument, or the result of GetPluginVersion
    AtsVehicleSpec Spec{};
    AtsBeaconData Beacon{};
    AtsVehicleState State{};
    AtsHandles Handles{};  // what Elapse returned
    bool HasPanel = true, HasSound = true;
    std::array<int32_t, AtsArrayLength> PanelPassed{}, PanelLeft{}, SoundPassed{}, SoundLeft{};
    EndReason Reason{};  // End only
};

class RecordingReader {
public:
    // Opens path and reads its header. Throws RecordingError.
    explicit RecordingReader(const std::string& path);
    ~RecordingReader();
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    const RecordingInfo& Info() const { return _info; }
    // The next call (End included); false after the last. Throws RecordingError,
    // except for damage in the file's last chunk (a write the system refused, a
    // file cut short): there the calls end, and DamagedEnd says what was found.
    bool Next(RecordedCall& call);
    // The damage that ended the calls early: "at byte N: what".
    const std::optional<std::string>& DamagedEnd() const { return _damagedEnd; }

private:
    [[noreturn]] void Fail(uint64_t offset, const std::string& what) const;
    // Damage in a chunk that reaches the end of the file ends the calls; elsewhere it fails.
    bool DamagedChunk(uint64_t chunkEnd, const std::string& what);
    bool ReadChunk();
    size_t Read(char* buffer, size_t size);
    template <class T>
    T Take(const char* what);
    void TakeChanges(std::array<int32_t, AtsArrayLength>& values, const char* what);

    std::string _path;
    std::ifstream _file;
    RecordingInfo _info;
    uint64_t _fileSize = 0;
    std::optional<std::string> _damagedEnd;
    uint64_t _fileOffset = 0;   // of the next byte to read from the file
    uint64_t _chunkOffset = 0;  // of the chunk's first byte
    std::vector<char> _chunk;
    size_t _at = 0;
    uint64_t _recordOffset = 0;
    bool _ended = false;
    std::array<int32_t, AtsArrayLength> _panelLeft{}, _soundLeft{};
};
}  // namespace recording
