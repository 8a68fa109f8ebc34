#pragma once
// A small writer of JSON text: values, arrays and objects, with the commas in
// between. Numbers are written in fixed notation with a given number of
// decimals (trailing zeros dropped), so the text is the same on every platform.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace report {
class JsonWriter {
public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view key);
    JsonWriter& String(std::string_view text);
    JsonWriter& Integer(int64_t value);
    JsonWriter& Number(double value, int decimals);  // NaN and infinities as null
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    const std::string& Text() const { return _text; }
    std::string Take() { return std::move(_text); }

private:
    void Separate();

    std::string _text;
    std::vector<bool> _first;  // per open array or object: nothing written in it yet
    bool _afterKey = false;
};

// text as a JSON string with its quotes; "<" is written "\u003c" so that the
// text can stand inside an HTML script element.
std::string JsonQuoted(std::string_view text);
// value with at most decimals decimals, trailing zeros and "-0" dropped.
std::string CompactNumber(double value, int decimals);
}  // namespace report
