/*
 * Splits a line into words and reads names, numbers and quantities from them through a cursor that
 * moves left to right. The readers look at the next word first and step past it once it fits, so a
 * failure can name the word that was found. Failures end in one function that builds the message
 * from file, line and text and throws.
 */
#include "tools/simulator/scenario_words.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/ascii_case.hpp"

namespace simulator::scenario_text {
namespace {

// The names are in lower case because UnitOf compares them with a lower-cased word; "KM/H" is
// therefore accepted too.
const char* UnitName(Unit unit) {
    switch (unit) {
        case Unit::Seconds: return "s";
        case Unit::Milliseconds: return "ms";
        case Unit::Metres: return "m";
        case Unit::KilometresPerHour: return "km/h";
    }
    return "";
}

std::optional<Unit> UnitOf(std::string_view word) {
    std::string unit = Lower(word);
    for (Unit candidate : {Unit::Seconds, Unit::Milliseconds, Unit::Metres, Unit::KilometresPerHour})
        if (unit == UnitName(candidate)) return candidate;
    return std::nullopt;
}

std::string UnitList(std::initializer_list<Unit> units) {
    std::string list;
    for (Unit unit : units) list += (list.empty() ? "" : " or ") + std::string(UnitName(unit));
    return list;
}

}  // namespace

std::string Lower(std::string_view text) { return platform::AsciiLowered(text); }

std::string Trim(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t\r");
    // Text of blanks alone has no first character to keep, and substr would throw on npos.
    if (begin == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(" \t\r");
    return std::string(text.substr(begin, end - begin + 1));
}

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string ListOf(const std::vector<std::string>& items, const std::string& separator,
                   const std::string& lastSeparator) {
    std::string list;
    for (size_t i = 0; i < items.size(); ++i) {
        // Three items give "a, b or c" with ", " and " or "; a single item gets no separator and
        // an empty list gives "".
        if (i > 0) list += i + 1 == items.size() ? lastSeparator : separator;
        list += items[i];
    }
    return list;
}

void Fail(const SourceLine& source, const std::string& message) {
    std::string text = source.File;
    if (source.Line > 0) text += ":" + std::to_string(source.Line);
    text += ": " + message;
    if (!source.Text.empty()) text += "\n    " + source.Text;
    throw ScenarioError(text);
}

std::vector<std::string> Tokenize(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    // Runs of blanks produce no empty words. The clear() is needed because a moved-from string has
    // no specified content.
    auto flush = [&] {
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
    };
    for (char c : text) {
        if (c == ' ' || c == '\t') {
            flush();
        } else if (c == '=' || c == ',' || c == ':') {
            // "a=1" and "a = 1" both become the words "a", "=" and "1".
            flush();
            words.emplace_back(1, c);
        } else {
            word += c;
        }
    }
    flush();
    return words;
}

std::optional<double> ReadDouble(std::string_view text, size_t& used) {
    double value = 0;
    const char* begin = text.data();
    // from_chars doesn't accept a leading '+', so it is stepped over here; used still counts it,
    // giving 3 for "+12s".
    if (!text.empty() && text.front() == '+') ++begin;
    auto result = std::from_chars(begin, text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan", which the finite check turns away.
    if (result.ec != std::errc() || !std::isfinite(value)) return std::nullopt;
    used = static_cast<size_t>(result.ptr - text.data());
    return value;
}

std::string Words::Peek(size_t ahead) const {
    return _next + ahead < _words.size() ? Lower(_words[_next + ahead]) : std::string();
}

void Words::Expected(const std::string& what) const {
    Fail(_source, "expected " + what + ", found " + (AtEnd() ? "the end of the line" : Quoted(_words[_next])));
}

std::string Words::Next(const std::string& what) {
    if (AtEnd()) Expected(what);
    return _words[_next++];
}

bool Words::Accept(std::string_view word) {
    // Only the line's word is lower-cased, so callers must pass word in lower case.
    if (!AtEnd() && Lower(_words[_next]) == word) {
        ++_next;
        return true;
    }
    return false;
}

void Words::Expect(std::string_view word, const std::string& what) {
    if (!Accept(word)) Expected(what);
}

void Words::ExpectEnd(const std::string& what) {
    if (!AtEnd()) Expected(what);
}

double Words::Number(const std::string& what) {
    if (AtEnd()) Expected(what);
    size_t used = 0;
    auto value = ReadDouble(_words[_next], used);
    // The whole word has to be the number: "12s" uses 2 of 3 characters and fails.
    if (!value || used != _words[_next].size()) Expected(what);
    ++_next;
    return *value;
}

int32_t Words::Integer(const std::string& what) {
    if (AtEnd()) Expected(what);
    const std::string& word = _words[_next];
    int32_t value = 0;
    const char* begin = word.data() + (!word.empty() && word.front() == '+' ? 1 : 0);
    auto result = std::from_chars(begin, word.data() + word.size(), value);
    // Fails on "12.5", where reading stops at the point, and on values beyond 32 bits.
    if (result.ec != std::errc() || result.ptr != word.data() + word.size()) Expected(what);
    ++_next;
    return value;
}

Quantity Words::QuantityOf(std::initializer_list<Unit> allowed, const std::string& what) {
    if (AtEnd()) Expected(what);
    const std::string& word = _words[_next];
    size_t used = 0;
    auto value = ReadDouble(word, used);
    if (!value) Expected(what);
    std::optional<Unit> unit;
    // Characters left after the number must be its unit, as in "12s"; otherwise the next word must
    // be, as in "12 s".
    if (used < word.size()) {
        unit = UnitOf(std::string_view(word).substr(used));
        if (!unit) Expected(what);
        ++_next;
    } else {
        // Steps past the number first, so that a missing unit is reported with the word found in
        // its place.
        ++_next;
        if (!AtEnd()) unit = UnitOf(_words[_next]);
        if (!unit) Expected("a unit (" + UnitList(allowed) + ") after " + Quoted(word));
        ++_next;
    }
    if (std::find(allowed.begin(), allowed.end(), *unit) == allowed.end()) {
        // Steps back so the message shows the word with the wrong unit: "12m" when written
        // together, "m" when written apart.
        --_next;
        Expected(what);
    }
    return Quantity{*value, *unit};
}

}  // namespace simulator::scenario_text
