#pragma once
// What the reader of the parameter files reports for each line of a text, in
// file order. The INI parser, the table parser and the configuration checker
// all read through these events, so that they take every line the same way.
// The views are valid during the call that receives the event.
#include <cstddef>
#include <cstdint>
#include <string_view>

// One line: as written (without its line end), as cleaned (comment cut and
// blanks removed, see AtsParser::Trim; empty when nothing is left), and its
// number in the file.
struct AtsLine {
    std::string_view Raw;
    std::string_view Cleaned;
    int32_t Number = 0;
};

struct AtsIniLine {
    enum class Kind {
        Empty,   // only blanks and a comment
        Header,  // a cleaned line that begins with "[": starts the section Section
        Pair,    // a "=": the pair Key, Value of the section Section
        Other,   // neither: holds no pair, and the parser skips it
    };
    AtsLine Line;
    Kind What = Kind::Empty;
    // Lower-case: the section the line starts (Header) or stands in; empty
    // before the first header.
    std::string_view Section;
    std::string_view Key;    // Pair: lower-case, without blanks
    std::string_view Value;  // Pair: after the first "=", without its leading white space
};

// The values of a table row: the text after the key's ",", split at every ",",
// empty values included. A row without a "," after its key has none.
class AtsRowCells {
public:
    AtsRowCells() = default;
    explicit AtsRowCells(std::string_view afterKeyComma) : _text(afterKeyComma), _present(true) {}

    size_t Count() const {
        if (!_present) return 0;
        size_t count = 1;
        for (char c : _text) count += c == ',' ? 1 : 0;
        return count;
    }
    // Calls take(index, value) for each value in order.
    template <class Take>
    void ForEach(Take take) const {
        if (!_present) return;
        for (size_t start = 0, index = 0;; ++index) {
            size_t comma = _text.find(',', start);
            take(index, _text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
            if (comma == std::string_view::npos) return;
            start = comma + 1;
        }
    }

private:
    std::string_view _text;
    bool _present = false;
};

struct AtsTableLine {
    enum class Kind {
        Empty,  // only blanks and a comment
        NoKey,  // begins with ",": no key, and the parser skips it
        Row,    // the row Key with its Cells
    };
    AtsLine Line;
    Kind What = Kind::Empty;
    std::string_view Key;  // Row: the cleaned line up to its first ","
    AtsRowCells Cells;     // Row
};
