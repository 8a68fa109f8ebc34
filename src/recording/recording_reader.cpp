/*
 * Decodes a recording in layers: the constructor checks the file header, ReadChunk loads one
 * checksummed chunk into memory, and Next cuts one call record from it through Take and
 * TakeChanges. Next asks for another chunk once _at reaches the end of the current one. Elapse
 * records hold differences, so _panelLeft and _soundLeft carry the arrays from frame to frame, and
 * calls have to be read in file order. Damage goes to Fail, which throws, or to DamagedChunk,
 * which chooses between throwing and ending the calls.
 */
#include "recording/recording_reader.hpp"

#include <algorithm>
#include <cstring>

#include <filesystem>

namespace recording {
namespace {
// Copies instead of casting the pointer, because values in a record follow each other unpadded and
// may be misaligned for T.
template <class T>
T ValueAt(const char* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}
}  // namespace

RecordingReader::RecordingReader(const std::string& path) : _path(path) {
    // Going through u8string makes the path UTF-8 on every platform, whatever the narrow code page
    // is.
    _file.open(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
    if (!_file) throw RecordingError("Cannot open the recording " + path + ".");
    _file.seekg(0, std::ios::end);
    // tellg gives -1 on failure; the clamp keeps that from becoming a huge unsigned size.
    _fileSize = static_cast<uint64_t>(std::max<std::streamoff>(0, _file.tellg()));
    _file.seekg(0, std::ios::beg);
    char start[16];
    size_t got = Read(start, sizeof start);
    // Tested before the length, so a short foreign file is reported as no recording rather than as
    // a damaged one.
    if (got < sizeof Magic || std::memcmp(start, Magic, sizeof Magic) != 0)
        throw RecordingError("The file " + path +
                             " is not a recording of the recorder module (it does not begin with "
                             "\"SFATSREC\").");
    if (got < sizeof start) Fail(got, "the header is cut short");
    _info.Version = ValueAt<uint32_t>(start + 8);
    if (_info.Version > FormatVersion || _info.Version == 0)
        throw RecordingError("The recording " + path + " has format version " + std::to_string(_info.Version) +
                             "; this program reads format version " + std::to_string(FormatVersion) +
                             ". Replay it with a newer sfats-sim.");
    uint32_t bodySize = ValueAt<uint32_t>(start + 12);
    // The body holds at least its two u32 fields, which also keeps bodySize - 8 below from
    // wrapping.
    if (bodySize < 8 || bodySize > MaximumHeaderBody)
        Fail(12, "the header's size " + std::to_string(bodySize) + " is impossible");
    std::vector<char> body(bodySize + 4);
    if (Read(body.data(), body.size()) < body.size()) Fail(16, "the header is cut short");
    if (Crc32(body.data(), bodySize) != ValueAt<uint32_t>(body.data() + bodySize))
        Fail(16, "the header's checksum does not match");
    _info.PointerBits = ValueAt<uint32_t>(body.data());
    uint32_t pathSize = ValueAt<uint32_t>(body.data() + 4);
    if (pathSize > bodySize - 8) Fail(20, "the module path's length does not fit the header");
    _info.ModulePath.assign(body.data() + 8, pathSize);
    // The first chunk follows the 16 fixed bytes, the body and its CRC: a 20-byte module path
    // makes a body of 28, so chunks start at 16 + 28 + 4 = 48.
    _fileOffset = 16 + body.size();
}

RecordingReader::~RecordingReader() = default;

// Returns fewer bytes than asked at the end of the file, which is no error here: callers compare
// the count. Only a stream gone bad throws.
size_t RecordingReader::Read(char* buffer, size_t size) {
    _file.read(buffer, static_cast<std::streamsize>(size));
    if (_file.bad()) throw RecordingError("Cannot read the recording " + _path + ".");
    return static_cast<size_t>(_file.gcount());
}

void RecordingReader::Fail(uint64_t offset, const std::string& what) const {
    throw RecordingError("The recording " + _path + " is damaged at byte " + std::to_string(offset) + ": " + what +
                         ".");
}

// chunkEnd is where the damaged chunk would stop. Bytes beyond it mean damage in the middle of the
// file, which throws; otherwise the damage is noted. Clearing _chunk and _at sends later Next
// calls back to ReadChunk, which then keeps returning false.
bool RecordingReader::DamagedChunk(uint64_t chunkEnd, const std::string& what) {
    if (chunkEnd < _fileSize) Fail(_fileOffset, what + ", and more of the file follows");
    _damagedEnd = "at byte " + std::to_string(_fileOffset) + ": " + what;
    _chunk.clear();
    _at = 0;
    return false;
}

bool RecordingReader::ReadChunk() {
    if (_damagedEnd) return false;
    char head[8];
    size_t got = Read(head, sizeof head);
    // A file that stops exactly between two chunks ends normally, with or without an End record.
    if (got == 0) return false;
    _chunkOffset = _fileOffset;
    if (got < sizeof head) return DamagedChunk(_fileSize, "the file ends inside a chunk's header (it was cut short)");
    uint32_t size = ValueAt<uint32_t>(head);
    uint32_t crc = ValueAt<uint32_t>(head + 4);
    uint64_t end = _fileOffset + sizeof head + size;
    // An impossible size cannot tell where the chunk ends, so the chunk counts as its 8-byte head
    // alone and any byte after that makes the damage an error.
    if (size == 0 || size > MaximumChunk)
        return DamagedChunk(size == 0 ? end : _fileOffset + sizeof head,
                            "a chunk's size " + std::to_string(size) + " is impossible");
    // Compared before the buffer is resized, so a cut file costs no large allocation. With 1000
    // bytes in the file and a chunk of 200 at byte 900, end is 1108 and the message counts 92
    // bytes present.
    if (end > _fileSize)
        return DamagedChunk(end, "the file ends inside a chunk of " + std::to_string(size) + " bytes, after " +
                                     std::to_string(_fileSize - _fileOffset - sizeof head) + " (it was cut short)");
    _chunk.resize(size);
    got = Read(_chunk.data(), size);
    if (got < size)
        return DamagedChunk(_fileSize, "the file ends inside a chunk of " + std::to_string(size) + " bytes, after " +
                                           std::to_string(got) + " (it was cut short)");
    // Checked before any record is parsed, so no call is delivered from a chunk that fails its
    // checksum.
    if (Crc32(_chunk.data(), size) != crc) return DamagedChunk(end, "a chunk's checksum does not match its bytes");
    _fileOffset += sizeof head + size;
    _at = 0;
    return true;
}

// Takes the next T of the current chunk. _at never passes the chunk's size, so the subtraction
// cannot wrap. A record may not continue in the next chunk: running out of bytes here throws.
template <class T>
T RecordingReader::Take(const char* what) {
    if (_chunk.size() - _at < sizeof(T))
        Fail(_recordOffset, std::string("the ") + what + " runs past the end of its chunk");
    T value = ValueAt<T>(_chunk.data() + _at);
    _at += sizeof(T);
    return value;
}

// Lays the listed elements over values, which must already hold the array the differences were
// taken against; unlisted elements keep their value.
void RecordingReader::TakeChanges(std::array<int32_t, AtsArrayLength>& values, const char* what) {
    uint16_t count = Take<uint16_t>(what);
    if (count > AtsArrayLength)
        Fail(_recordOffset, std::string("the ") + what + " lists " + std::to_string(count) + " elements");
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t index = Take<uint8_t>(what);
        values[index] = Take<int32_t>(what);
    }
}

bool RecordingReader::Next(RecordedCall& call) {
    if (_at >= _chunk.size()) {
        if (!ReadChunk()) return false;
    }
    // Reached only when another record is there to read, so an End record is accepted as the last
    // one and anything behind it is damage.
    if (_ended) Fail(_chunkOffset + 8 + _at, "calls follow the record that ends the recording");
    // The 8 skips the chunk's size and CRC: the first record of a chunk at byte 48 is at byte 56.
    _recordOffset = _chunkOffset + 8 + _at;
    uint8_t kind = Take<uint8_t>("call record");
    if (kind > LastCallKind) Fail(_recordOffset, "there is no call of kind " + std::to_string(kind));
    call.Kind = static_cast<CallKind>(kind);
    call.Offset = _recordOffset;
    // Sets just the fields that belong to the kind. A caller that reuses one RecordedCall still
    // finds values of earlier calls in the others.
    switch (call.Kind) {
        case CallKind::End:
            call.Reason = static_cast<EndReason>(Take<uint8_t>("end record"));
            if (call.Reason != EndReason::SizeLimit && call.Reason != EndReason::DiskTooSlow &&
                call.Reason != EndReason::FileSizeLimit)
                Fail(_recordOffset, "the end record gives no known reason");
            _ended = true;
            break;
        case CallKind::Load:
        case CallKind::Dispose:
        case CallKind::DoorOpen:
        case CallKind::DoorClose: break;
        case CallKind::SetVehicleSpec: call.Spec = Take<AtsVehicleSpec>("vehicle data"); break;
        case CallKind::SetBeaconData: call.Beacon = Take<AtsBeaconData>("beacon data"); break;
        case CallKind::Elapse: {
            call.State = Take<AtsVehicleState>("vehicle state");
            call.Handles = Take<AtsHandles>("handles");
            uint8_t flags = Take<uint8_t>("array flags");
            if (flags & ~(NoPanelArray | NoSoundArray)) Fail(_recordOffset, "the frame's array flags are unknown");
            call.HasPanel = !(flags & NoPanelArray);
            call.HasSound = !(flags & NoSoundArray);
            // The lists form a chain: previous frame's left, then passed, then left. If element 5
            // was left at 3, a passed list of (5, 4) gives 4, and an empty left list keeps it at
            // 4. Before the first frame the arrays are all zero.
            call.PanelPassed = _panelLeft;
            TakeChanges(call.PanelPassed, "panel as passed");
            call.PanelLeft = call.PanelPassed;
            TakeChanges(call.PanelLeft, "panel as left");
            call.SoundPassed = _soundLeft;
            TakeChanges(call.SoundPassed, "sound as passed");
            call.SoundLeft = call.SoundPassed;
            TakeChanges(call.SoundLeft, "sound as left");
            // The base for the next Elapse; without it the next frame's differences would be laid
            // over the wrong arrays.
            _panelLeft = call.PanelLeft;
            _soundLeft = call.SoundLeft;
            break;
        }
        default: call.Value = Take<int32_t>("call's argument"); break;
    }
    return true;
}
}  // namespace recording
