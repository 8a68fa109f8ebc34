#pragma once
// The one way the module reads a text file: resolves the path against the
// module's directory, honours byte-order marks and the optional header line
// that names the encoding, and returns the text after the header as UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct AtsStorage {
    // Raises FileNotFoundError for a missing file, InvalidArgumentError for an
    // encoding the system does not know, FileAccessError when reading fails.
    static std::string ReadText(const std::string& path);

    // The text ReadText returns, and the line of the file that its first line
    // is: 2 after a header line, else 1.
    struct Body {
        std::string Text;
        int32_t FirstLine = 1;
    };
    static Body ReadBody(const std::string& path);

    // The header rule, for tools that look at a file as the reader does: a
    // lower-cased first line is a header when it holds "bvets" or "version "
    // followed by more, anywhere in it.
    static bool IsHeaderLine(std::string_view lowerLine);
    // The encoding name of a header line: from after its first ":" to the first
    // "," after that (or the end); nullopt without ":".
    static std::optional<std::string> HeaderEncodingName(std::string_view line);
};
