#pragma once
// Encoding checks of a configuration text file, from its raw bytes: what the
// module's reader will decode it as, and where that goes wrong.
#include <string>
#include <vector>

#include "tools/simulator/module_configuration.hpp"

namespace simulator {
// The layout of a text file as the module's reader sees it.
struct TextFileLayout {
    int FirstBodyLine = 1;    // the file's line number of the text's first line (2 after a header line)
    bool Unreadable = false;  // looks like UTF-16 without a byte-order mark: its lines mean nothing
    std::string Encoding;     // what the reader decodes it as, and why; empty when the file cannot be read
};

// Adds the findings about the encoding of the file at path (shown as shownName):
// not valid UTF-8 where it is read as UTF-8 (with the line and a header line
// that declares the likely encoding), UTF-16 without a byte-order mark, a
// byte-order mark that contradicts the header, and text that is not valid in
// the encoding the header names.
TextFileLayout CheckTextEncoding(const std::string& path, const std::string& shownName, std::vector<Finding>& findings);

// The hint for a missing file whose name holds U+FFFD, or the empty text.
std::string ReplacementCharacterHint(const std::string& message);
}  // namespace simulator
