#pragma once
// Parsed INI data: named sections of key/value pairs. Section names and keys
// are stored lower-cased and looked up without regard to letter case.
//
// A file's sections, keys and values are kept in one text, with a few bytes
// per section and per pair besides it (and two hash tables of positions), so
// that parsed data takes little more memory than the file whatever its shape.
// Sections are views into that storage.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Records the path of the file that parsed data came from.
class AtsParametricBase {
public:
    const std::string& Path() const;
    // The characters after the last "\", "/" or ":" of Path.
    std::string FileName() const;

protected:
    AtsParametricBase() = default;
    explicit AtsParametricBase(std::string path) : _path(std::make_shared<const std::string>(std::move(path))) {}
    // The sections of one file share its path.
    explicit AtsParametricBase(std::shared_ptr<const std::string> path) : _path(std::move(path)) {}
    ~AtsParametricBase() = default;
    AtsParametricBase(const AtsParametricBase&) = default;
    AtsParametricBase(AtsParametricBase&&) = default;
    AtsParametricBase& operator=(const AtsParametricBase&) = default;
    AtsParametricBase& operator=(AtsParametricBase&&) = default;

    const std::shared_ptr<const std::string>& SharedPath() const { return _path; }

private:
    std::shared_ptr<const std::string> _path;
};

class AtsIni : public AtsParametricBase {
public:
    // The sections and pairs of one file (or of sections built by other code).
    class Storage {
    public:
        // Room for this many bytes of names, keys and values.
        void Reserve(size_t textBytes) { _text.reserve(textBytes); }
        // Starts a new group of pairs: a section of that (lower-case) name, or,
        // with no name, pairs that no section holds.
        void StartSection(std::string_view lowerName);
        // Adds a pair to the group started last; false, and nothing added, when
        // the group holds the (lower-case) key already.
        bool AddPair(std::string_view lowerKey, std::string_view value);
        // Ends the group started last, which then becomes a section that
        // lookups find if it has a name; false when a section of that name
        // exists already (the group then stays unnamed).
        bool CloseSection();

        struct SectionRecord {
            uint32_t NameStart = 0;
            uint32_t NameLength = 0;
            uint32_t FirstPair = 0;
            uint32_t PairCount = 0;
        };
        struct PairRecord {
            uint32_t KeyStart = 0;
            uint32_t KeyLength = 0;
            uint32_t ValueStart = 0;
            uint32_t ValueLength = 0;
        };

        // The section of that lower-case name, or none.
        std::optional<uint32_t> FindSection(std::string_view lowerName) const;
        // The pair of that lower-case key in the section, or none.
        std::optional<uint32_t> FindPair(uint32_t section, std::string_view lowerKey) const;

        std::string_view Text(uint32_t start, uint32_t length) const {
            return std::string_view(_text).substr(start, length);
        }
        const std::vector<SectionRecord>& Sections() const { return _sections; }
        const std::vector<PairRecord>& Pairs() const { return _pairs; }
        bool IsNamed(uint32_t section) const { return _sections[section].NameLength != 0; }

    private:
        // Open addressing: each slot holds a record's number + 1, or 0.
        using Slots = std::vector<uint32_t>;
        template <class Matches>
        std::optional<uint32_t> Probe(const Slots& slots, size_t hash, Matches matches) const;
        static void Insert(Slots& slots, size_t hash, uint32_t number);
        template <class HashOf>
        static void Grow(Slots& slots, size_t count, HashOf hashOf);
        static size_t SectionHash(std::string_view name);
        static size_t PairHash(uint32_t section, std::string_view key);
        uint32_t Append(std::string_view text);
        uint32_t SectionOfPair(uint32_t pair) const;

        std::string _text;
        std::vector<SectionRecord> _sections;  // in file order, with the groups of no section
        std::vector<PairRecord> _pairs;        // section after section, each's in file order
        Slots _sectionSlots, _pairSlots;
        size_t _namedSections = 0;
    };

    class Section : public AtsParametricBase {
    public:
        using Pair = std::pair<std::string, std::string>;

        // A section of its own: stores name lower-cased and the pairs (lower-case
        // keys) as given, which must not repeat a key (InvalidArgumentError).
        Section(std::string_view name, const std::vector<Pair>& pairs, std::string path);
        // Section number index of a parsed file's storage.
        Section(std::shared_ptr<const Storage> storage, uint32_t index, std::shared_ptr<const std::string> path);

        std::string_view Name() const;
        // The pairs in file order, as views into the section's storage.
        std::vector<std::pair<std::string_view, std::string_view>> PairDictionary() const;

        // The value of key (any letter case); KeyNotFoundError when missing.
        std::string_view operator[](std::string_view key) const;
        std::string_view GetAsString(std::string_view key) const { return (*this)[key]; }
        // The value read as a whole number / single-precision number; also
        // FormatError or OverflowError.
        int32_t GetAsInt(std::string_view key) const;
        float GetAsFloat(std::string_view key) const;

        // All pairs in file order.
        std::vector<Pair> GetPairArray() const;

        // The value of key (any letter case), or none.
        std::optional<std::string_view> Find(std::string_view key) const;
        // The same for a key lower-cased already.
        std::optional<std::string_view> FindLowerCase(std::string_view lowerKey) const;

    private:
        std::string Context(std::string_view lowerKey) const;
        std::shared_ptr<const Storage> _storage;
        uint32_t _index = 0;
    };

    // A parsed file's sections.
    AtsIni(std::shared_ptr<const Storage> storage, std::string path);
    // Copies the sections into a storage of its own; InvalidArgumentError for a repeated name.
    AtsIni(const std::vector<Section>& sections, std::string path);

    // The sections by name, in the order of their names.
    std::vector<std::pair<std::string_view, Section>> SectionDictionary() const;

    // The section of that name (any letter case); KeyNotFoundError when missing.
    Section operator[](std::string_view sectionName) const;

    // The section of that name (any letter case), or none.
    std::optional<Section> Find(std::string_view sectionName) const;
    // The same for a name lower-cased already.
    std::optional<Section> FindLowerCase(std::string_view lowerName) const;

private:
    std::shared_ptr<const Storage> _storage;
};
