// ReadText on arbitrary file contents (header lines, byte-order marks, broken
// encodings); the text returned must be valid UTF-8.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_checks.hpp"
#include "parameter_files/ats_parser.hpp"
#include "parameter_files/ats_storage.hpp"
#include "platform/ats_error.hpp"

namespace {
const std::string& FilePath() {
    static const std::string path = "/tmp/sfats-read-text-fuzz-" + std::to_string(getpid()) + ".txt";
    return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A new file each time: truncating the old one makes the file system write it out to disk.
    std::remove(FilePath().c_str());
    FILE* file = std::fopen(FilePath().c_str(), "wb");
    if (file == nullptr) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    try {
        std::string text = AtsStorage::ReadText(FilePath());
        fuzz::Require(fuzz::IsValidUtf8(text), "text is valid UTF-8");
        fuzz::Require(text.size() <= 4 * size + 3, "text length");
        try {
            AtsParser::ParseIni(text);
        } catch (const InvalidArgumentError&) {
        }
    } catch (const InvalidArgumentError&) {
        // An encoding name the system does not know.
    }
    return 0;
}
