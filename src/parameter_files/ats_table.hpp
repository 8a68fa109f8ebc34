#pragma once
// Parsed table data: tracks of (key, value) pairs over the keys of the rows.
//
// A table keeps its cleaned text once, and its tracks refer into it: a row's
// key is stored once however many tracks hold it, and a cell costs a few
// bytes, so a table takes little more memory than its text whatever its shape.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class AtsTable {
public:
    // What the tracks of one table (or one track built by other code) refer to.
    struct Storage {
        // One row of the text: its cleaned line (the key, then "," and the
        // values, if any) and the file's line it stands on.
        struct Row {
            uint32_t KeyStart = 0;
            uint32_t KeyLength = 0;
            uint32_t Length = 0;
            int32_t Line = 0;
        };
        // One pair of a track: the row of its key, and where its value starts
        // in the text (it ends at the next "," or the end of its row's line).
        struct Cell {
            uint32_t Row = 0;
            uint32_t ValueStart = 0;
        };
        std::string Text;  // the rows' lines, each ended by "\n"
        std::vector<Row> Rows;
        std::vector<Cell> Cells;            // track after track
        std::vector<uint32_t> TrackStarts;  // each track's first cell, then the end of the last
        // For pairs given by other code, whose values may hold "," or "\n": each cell's length.
        std::vector<uint32_t> ValueLengths;

        std::string_view KeyOf(const Cell& cell) const {
            const Row& row = Rows[cell.Row];
            return std::string_view(Text).substr(row.KeyStart, row.KeyLength);
        }
        std::string_view ValueOf(const Cell& cell) const {
            std::string_view rest = std::string_view(Text).substr(cell.ValueStart);
            if (!ValueLengths.empty()) return rest.substr(0, ValueLengths[static_cast<size_t>(&cell - Cells.data())]);
            return rest.substr(0, rest.find_first_of(",\n"));
        }
    };

    class Track {
    public:
        // Views into the table's text, valid as long as a copy of the track or its table lives.
        using Pair = std::pair<std::string_view, std::string_view>;

        class Iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = Pair;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = Pair;

            Iterator() = default;
            Iterator(const Storage* storage, const Storage::Cell* cell) : _storage(storage), _cell(cell) {}
            Pair operator*() const { return {_storage->KeyOf(*_cell), _storage->ValueOf(*_cell)}; }
            Iterator& operator++() {
                ++_cell;
                return *this;
            }
            Iterator operator++(int) {
                Iterator before = *this;
                ++_cell;
                return before;
            }
            bool operator==(const Iterator& other) const { return _cell == other._cell; }

        private:
            const Storage* _storage = nullptr;
            const Storage::Cell* _cell = nullptr;
        };

        // The pairs as a range of Pair values.
        class PairRange {
        public:
            PairRange(Iterator begin, Iterator end) : _begin(begin), _end(end) {}
            Iterator begin() const { return _begin; }
            Iterator end() const { return _end; }

        private:
            Iterator _begin, _end;
        };

        Track() = default;
        // A track of these pairs, in this order (keys may repeat).
        explicit Track(const std::vector<std::pair<std::string, std::string>>& pairs);
        // Track trackIndex of a parsed table's storage.
        Track(std::shared_ptr<const Storage> storage, size_t trackIndex);

        PairRange Pairs() const { return {{_storage.get(), First()}, {_storage.get(), First() + _length}}; }
        // Replaces the pairs.
        void SetPairs(const std::vector<std::pair<std::string, std::string>>& pairs) { *this = Track(pairs); }
        int32_t Length() const { return static_cast<int32_t>(_length); }

        // IndexOutOfRangeError outside 0 to Length - 1.
        Pair operator[](int32_t index) const;
        // The value of the one pair whose key equals key exactly;
        // InvalidOperationError for no such pair or several.
        std::string_view operator[](std::string_view key) const;
        // The line of the file (1 for the first) where the row of the pair at
        // index first named its key; 0 for a track built from pairs.
        // IndexOutOfRangeError outside 0 to Length - 1.
        int32_t Line(int32_t index) const;

    private:
        const Storage::Cell* First() const { return _storage ? _storage->Cells.data() + _first : nullptr; }
        void CheckIndex(int32_t index) const;

        std::shared_ptr<const Storage> _storage;
        uint32_t _first = 0;
        uint32_t _length = 0;
    };

    // The tracks, each a view into the table's storage, by value.
    class TrackRange {
    public:
        class Iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = Track;
            using difference_type = std::ptrdiff_t;
            using pointer = void;
            using reference = Track;

            Iterator() = default;
            Iterator(const AtsTable* table, int32_t index) : _table(table), _index(index) {}
            Track operator*() const { return (*_table)[_index]; }
            Iterator& operator++() {
                ++_index;
                return *this;
            }
            Iterator operator++(int) {
                Iterator before = *this;
                ++_index;
                return before;
            }
            bool operator==(const Iterator& other) const { return _index == other._index; }

        private:
            const AtsTable* _table = nullptr;
            int32_t _index = 0;
        };
        explicit TrackRange(const AtsTable* table) : _table(table) {}
        Iterator begin() const { return {_table, 0}; }
        Iterator end() const { return {_table, _table->Length()}; }

    private:
        const AtsTable* _table;
    };

    // Tracks over a parsed text (Storage::TrackStarts gives their number).
    AtsTable(std::shared_ptr<const Storage> storage, std::string path);
    // Copies the tracks' pairs into one storage of its own.
    AtsTable(const std::vector<Track>& tracks, std::string path);

    TrackRange Tracks() const { return TrackRange(this); }
    int32_t Length() const;
    // IndexOutOfRangeError outside 0 to Length - 1.
    Track operator[](int32_t trackIndex) const;

private:
    std::shared_ptr<const Storage> _storage;
    std::string _path;
};
