#pragma once
// The words of a scenario line and the quantities written in them: the
// tokenizer and the units of scenario and sweep files.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/simulator/scenario.hpp"
#include "tools/simulator/scenario_error.hpp"

namespace simulator::scenario_text {

// ASCII letters lower-cased: the words of the language are ASCII.
std::string Lower(std::string_view text);
// Without blanks, tabs and carriage returns at either end.
std::string Trim(std::string_view text);
std::string Quoted(std::string_view text);
// "a, b or c": items joined by separator, the last one by lastSeparator.
std::string ListOf(const std::vector<std::string>& items, const std::string& separator,
                   const std::string& lastSeparator);

// Throws a ScenarioError: "<file>:<line>: <message>" and the line as written.
[[noreturn]] void Fail(const SourceLine& source, const std::string& message);

// Words separated by blanks; "=", "," and ":" are words of their own.
std::vector<std::string> Tokenize(std::string_view text);

enum class Unit { Seconds, Milliseconds, Metres, KilometresPerHour };

struct Quantity {
    double Value = 0;
    Unit Of = Unit::Seconds;
    // Time in seconds, other units unchanged.
    double Base() const { return Of == Unit::Milliseconds ? Value / 1000.0 : Value; }
    bool IsTime() const { return Of == Unit::Seconds || Of == Unit::Milliseconds; }
};

// A finite decimal number at the start of text ("+" allowed); used counts its characters.
std::optional<double> ReadDouble(std::string_view text, size_t& used);

// The words of one line, read from left to right. Words compare without case.
class Words {
public:
    Words(std::vector<std::string> words, const SourceLine& source) : _words(std::move(words)), _source(source) {}

    bool AtEnd() const { return _next >= _words.size(); }
    // The word ahead words after the next one, lower-cased; "" beyond the end.
    std::string Peek(size_t ahead = 0) const;
    const SourceLine& Source() const { return _source; }

    // Fails with "expected <what>, found <the next word>".
    [[noreturn]] void Expected(const std::string& what) const;

    std::string Next(const std::string& what);
    void Skip(size_t count) { _next += count; }
    bool Accept(std::string_view word);
    void Expect(std::string_view word, const std::string& what);
    void ExpectEnd(const std::string& what = "the end of the line");

    double Number(const std::string& what);
    int32_t Integer(const std::string& what);
    // A number with its unit, written together ("12s") or apart ("12 s").
    Quantity QuantityOf(std::initializer_list<Unit> allowed, const std::string& what);

private:
    std::vector<std::string> _words;
    size_t _next = 0;
    SourceLine _source;
};

}  // namespace simulator::scenario_text
