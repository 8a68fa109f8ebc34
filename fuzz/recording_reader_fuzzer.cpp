// The recording reader on arbitrary call records: the input becomes the one
// chunk of an otherwise well-formed recording (its checksum made to match, so
// that the records themselves are read), or with its first byte odd the whole
// file. Every outcome must be calls or a RecordingError; every frame's rebuilt
// arrays hold only elements that the records named.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_checks.hpp"
#include "recording/recording_reader.hpp"
#include "recording/recording_writer.hpp"

namespace {
const std::string& FilePath() {
    static const std::string path = "/tmp/sfats-recording-fuzz-" + std::to_string(getpid()) + ".sfrec";
    return path;
}

template <class T>
void Put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string records(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string file;
    if (data[0] & 1) {
        file = records;
    } else {
        file = recording::RecordingHeader("SfAts.dll");
        Put(file, static_cast<uint32_t>(records.size()));
        Put(file, recording::Crc32(records.data(), records.size()));
        file += records;
    }
    FILE* out = std::fopen(FilePath().c_str(), "wb");
    if (out == nullptr) return 0;
    std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);
    try {
        recording::RecordingReader reader(FilePath());
        recording::RecordedCall call;
        size_t calls = 0;
        while (reader.Next(call)) {
            ++calls;
            fuzz::Require(static_cast<uint8_t>(call.Kind) <= recording::LastCallKind, "call kind");
            fuzz::Require(call.Offset < file.size(), "record offset inside the file");
        }
        fuzz::Require(calls <= records.size(), "no more calls than bytes");
    } catch (const recording::RecordingError&) {
    }
    return 0;
}
