#pragma once
// The recording file written by the recorder module and read by sfats-sim
// replay (docs/recording.md). Little-endian throughout:
//
//   header   "SFATSREC", u32 format version, u32 body size, body, u32 CRC-32 of the body
//            body: u32 pointer bits of the recorder (32 or 64), u32 length + UTF-8 path of the module
//   chunks   u32 size, u32 CRC-32 of the bytes, the bytes: whole call records
//
// A call record is a u8 kind (the export's ordinal, 1 to 16) and the call's
// arguments and result in the host's record layouts; kind 0 ends the
// recording early (u8 reason). Elapse carries the vehicle state, the handles
// returned, a u8 of flags (bit 0: no panel array, bit 1: no sound array) and
// four lists of the array elements that changed, each u16 count + (u8 index,
// i32 value) per element: panel as passed (against the panel as the module
// left it in the previous frame), panel as left (against the panel as
// passed), sound as passed, sound as left.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "runtime/ats_host_interface.h"
#include "runtime/ats_records.hpp"

namespace recording {
inline constexpr char Magic[8] = {'S', 'F', 'A', 'T', 'S', 'R', 'E', 'C'};
inline constexpr uint32_t FormatVersion = 1;
// Sizes the reader accepts before it takes a file for damaged.
inline constexpr uint32_t MaximumHeaderBody = 64 * 1024;
inline constexpr uint32_t MaximumChunk = 64 * 1024 * 1024;

// The export's ordinal; End stops the recording before the host's calls end.
enum class CallKind : uint8_t {
    End = 0,
#define ATS_CALL_KIND(ordinal, Name, Result, Parameters, Arguments) Name = ordinal,
    ATS_HOST_INTERFACE(ATS_CALL_KIND)
#undef ATS_CALL_KIND
};
#define ATS_COUNT_CALL(...) +1
inline constexpr uint8_t LastCallKind = 0 ATS_HOST_INTERFACE(ATS_COUNT_CALL);
#undef ATS_COUNT_CALL

// Why a recording ends with an End record: the recorder's SizeLimit, a buffer the
// disk did not empty in time, or the file-size limit of the host's process.
enum class EndReason : uint8_t { SizeLimit = 1, DiskTooSlow = 2, FileSizeLimit = 3 };

inline constexpr uint8_t NoPanelArray = 1;
inline constexpr uint8_t NoSoundArray = 2;

// The largest call record: an Elapse in which every element of both arrays changed twice.
inline constexpr size_t MaximumRecord = 1 + 40 + 16 + 1 + 4 * (2 + AtsArrayLength * 5);

// The export's name ("Elapse"), "End" for End, "" for a number that names no kind.
std::string_view CallName(uint8_t kind);

uint32_t Crc32(const char* data, size_t size, uint32_t crc = 0);

// Writes values into a fixed buffer without allocating.
class RecordBuilder {
public:
    explicit RecordBuilder(char* buffer) : _start(buffer), _at(buffer) {}
    template <class T>
    void Put(const T& value) {
        std::memcpy(_at, &value, sizeof value);
        _at += sizeof value;
    }
    // The elements of now that differ from before, as a u16 count and (u8 index,
    // i32 value) pairs; returns the count.
    uint16_t PutChanges(const int32_t* before, const int32_t* now);
    size_t Size() const { return static_cast<size_t>(_at - _start); }

private:
    char* _start;
    char* _at;
};
}  // namespace recording
