#pragma once
// The one way the module reads a text file: resolves the path against the
// module's directory, honours byte-order marks and the optional header line
// that names the encoding, and returns the text after the header as UTF-8.
#include <string>

struct AtsStorage {
    // Raises FileNotFoundError for a missing file, InvalidArgumentError for an
    // encoding the system does not know, FileAccessError when reading fails.
    static std::string ReadText(const std::string& path);
};
