/*
 * Appends JSON to one string as the calls arrive, without building a tree. _first has an entry for
 * each open object or array, and Separate consults it before a key or value to decide on the
 * comma. Calls must nest properly: each Begin needs its End, and inside an object each value
 * follows a Key.
 */
#include "tools/report/json_writer.hpp"

#include <cmath>
#include <cstdio>

namespace report {
std::string CompactNumber(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    // Only zeros behind a decimal point may go: "2.500" becomes "2.5" and "3.00" becomes "3", but
    // "100" stays.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // -0.001 with two decimals prints as "-0.00", which the trimming turns into "-0".
    if (text == "-0") text = "0";
    return text;
}

std::string JsonQuoted(std::string_view text) {
    std::string out = "\"";
    for (char character : text) {
        // Unsigned, so that the bytes of non-ASCII UTF-8 characters are not negative and taken for
        // control characters; they pass unchanged.
        unsigned char c = static_cast<unsigned char>(character);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '<': out += "\\u003c"; break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

void JsonWriter::Separate() {
    // A value right after its key takes no comma: in {"a":1,"b":2} the comma comes from the second
    // Key.
    if (_afterKey) {
        _afterKey = false;
        return;
    }
    if (!_first.empty()) {
        if (!_first.back()) _text += ',';
        _first.back() = false;
    }
}

JsonWriter& JsonWriter::BeginObject() {
    Separate();
    _text += '{';
    _first.push_back(true);
    return *this;
}
JsonWriter& JsonWriter::EndObject() {
    _text += '}';
    // The parent's entry was already cleared when this object began, so a following sibling gets
    // its comma.
    _first.pop_back();
    return *this;
}
JsonWriter& JsonWriter::BeginArray() {
    Separate();
    _text += '[';
    _first.push_back(true);
    return *this;
}
JsonWriter& JsonWriter::EndArray() {
    _text += ']';
    _first.pop_back();
    return *this;
}
JsonWriter& JsonWriter::Key(std::string_view key) {
    Separate();
    _text += JsonQuoted(key);
    _text += ':';
    _afterKey = true;
    return *this;
}
JsonWriter& JsonWriter::String(std::string_view text) {
    Separate();
    _text += JsonQuoted(text);
    return *this;
}
JsonWriter& JsonWriter::Integer(int64_t value) {
    Separate();
    _text += std::to_string(value);
    return *this;
}
JsonWriter& JsonWriter::Number(double value, int decimals) {
    Separate();
    _text += std::isfinite(value) ? CompactNumber(value, decimals) : "null";
    return *this;
}
JsonWriter& JsonWriter::Bool(bool value) {
    Separate();
    _text += value ? "true" : "false";
    return *this;
}
JsonWriter& JsonWriter::Null() {
    Separate();
    _text += "null";
    return *this;
}
}  // namespace report
