#pragma once
// The one way the module reads a text file: resolves the path against the
// module's directory, honours byte-order marks and the optional header line
// that names the encoding, and returns the text after the header as UTF-8.
#include <optional>
#include <string>
#include <string_view>

struct AtsStorage {
    // Raises FileNotFoundError for a missing file, InvalidArgumentError for an
    // encoding the system does not know, FileAccessError when reading fails.
    static std::string ReadText(const std::string& path);

    // The header rule on a lower-cased first line: "bvets.+|version .+",
    // searched anywhere in the line.
    static bool IsHeaderLine(std::string_view lowerLine);
    // The encoding name of a header line: from after its first ":" to the first
    // "," after that (or the end); nullopt without ":". A "," before the ":"
    // does not end the name.
    static std::optional<std::string> HeaderEncodingName(std::string_view line);
};
