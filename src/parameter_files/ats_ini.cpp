/*
 * Keeps sections and pairs as records over one text buffer with two hash indexes, and hands out
 * Section objects that share this storage. Filling follows a fixed order: StartSection, AddPair
 * for its pairs, then CloseSection, which makes the name findable. The storage is then shared as
 * const; lookups by name or key probe an index and return views into the buffer or a Section over
 * it. Such views last only as long as some object still holds the storage.
 */
#include "parameter_files/ats_ini.hpp"

#include <algorithm>
#include <functional>

#include "parameter_files/ats_number_syntax.hpp"
#include "platform/file_system.hpp"
#include "platform/unicode.hpp"
#include "platform/locale.hpp"
#include "platform/ats_error.hpp"

// The static empty string gives the returned reference something lasting to refer to when there is
// no path.
const std::string& AtsParametricBase::Path() const {
    static const std::string none;
    return _path ? *_path : none;
}

std::string AtsParametricBase::FileName() const { return std::string(platform::LastPathComponent(Path())); }

// Storage

size_t AtsIni::Storage::SectionHash(std::string_view name) { return std::hash<std::string_view>{}(name); }

// Mixing in the section number spreads a key that recurs in many sections over different slots.
// Collisions remain possible, so FindPair still compares section and text.
size_t AtsIni::Storage::PairHash(uint32_t section, std::string_view key) {
    return std::hash<std::string_view>{}(key) ^ (static_cast<size_t>(section) * 0x9E3779B9u);
}

// Linear probing: a slot holds a record number plus 1, and 0 marks it empty and ends the search.
// The mask needs a slot count that is a power of two, and the loop ends only because Grow leaves
// slots free.
template <class Matches>
std::optional<uint32_t> AtsIni::Storage::Probe(const Slots& slots, size_t hash, Matches matches) const {
    if (slots.empty()) return std::nullopt;
    size_t mask = slots.size() - 1;
    for (size_t i = hash & mask; slots[i] != 0; i = (i + 1) & mask)
        if (matches(slots[i] - 1)) return slots[i] - 1;
    return std::nullopt;
}

// Does not look for duplicates and needs a free slot, so callers search first and call Grow before
// it.
void AtsIni::Storage::Insert(Slots& slots, size_t hash, uint32_t number) {
    size_t mask = slots.size() - 1;
    size_t i = hash & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = number + 1;
}

// Keeps at least half of the slots free once count + 1 records are in.
template <class HashOf>
void AtsIni::Storage::Grow(Slots& slots, size_t count, HashOf hashOf) {
    // With 16 slots the eighth record still fits (8 * 2 = 16); the ninth needs 18 and doubles the
    // table to 32. The first call goes from no slots to 16, and doubling keeps the count a power
    // of two.
    if ((count + 1) * 2 <= slots.size()) return;
    Slots grown(std::max<size_t>(16, slots.size() * 2));
    for (uint32_t slot : slots)
        if (slot != 0) Insert(grown, hashOf(slot - 1), slot - 1);
    slots = std::move(grown);
}

// Records hold 32-bit offsets instead of views, so they stay right while the text grows; the check
// keeps every offset within that range.
uint32_t AtsIni::Storage::Append(std::string_view text) {
    if (_text.size() + text.size() >= UINT32_MAX) throw InvalidArgumentError("AtsIni: The text is too large.");
    auto start = static_cast<uint32_t>(_text.size());
    _text.append(text);
    return start;
}

// With FirstPair values 0, 2, 2 and 5, pair 3 gives index 3 - 1 = 2, skipping the empty section 1.
// The first section starts at pair 0, so the subtraction cannot wrap for an existing pair.
uint32_t AtsIni::Storage::SectionOfPair(uint32_t pair) const {
    auto after =
        std::upper_bound(_sections.begin(), _sections.end(), pair,
                         [](uint32_t wanted, const SectionRecord& record) { return wanted < record.FirstPair; });
    // Empty groups share their FirstPair with the next: the last group starting at or before pair holds it.
    return static_cast<uint32_t>(after - _sections.begin()) - 1;
}

// The name is not yet in the index. The pairs of a section form one contiguous run from FirstPair,
// so a section cannot be resumed once the next has started.
void AtsIni::Storage::StartSection(std::string_view lowerName) {
    SectionRecord record;
    record.NameStart = Append(lowerName);
    record.NameLength = static_cast<uint32_t>(lowerName.size());
    record.FirstPair = static_cast<uint32_t>(_pairs.size());
    _sections.push_back(record);
}

bool AtsIni::Storage::AddPair(std::string_view lowerKey, std::string_view value) {
    // Pairs that come before any section go into an unnamed one, which FindSection does not
    // return.
    if (_sections.empty()) StartSection({});
    auto section = static_cast<uint32_t>(_sections.size() - 1);
    // The first value of a repeated key wins; the later one is dropped before any text is
    // appended.
    if (FindPair(section, lowerKey)) return false;
    PairRecord record;
    record.KeyStart = Append(lowerKey);
    record.KeyLength = static_cast<uint32_t>(lowerKey.size());
    record.ValueStart = Append(value);
    record.ValueLength = static_cast<uint32_t>(value.size());
    // Runs before the new record is pushed, so rehashing sees just the pairs already indexed.
    // Their section is not stored and has to be worked out again from the pair number.
    Grow(_pairSlots, _pairs.size(), [&](uint32_t pair) {
        const PairRecord& other = _pairs[pair];
        return PairHash(SectionOfPair(pair), Text(other.KeyStart, other.KeyLength));
    });
    auto number = static_cast<uint32_t>(_pairs.size());
    _pairs.push_back(record);
    ++_sections.back().PairCount;
    Insert(_pairSlots, PairHash(section, lowerKey), number);
    return true;
}

// Call this once per section, after its pairs: a second call would find the section itself in the
// index and take it for a duplicate.
bool AtsIni::Storage::CloseSection() {
    if (_sections.empty() || !IsNamed(static_cast<uint32_t>(_sections.size() - 1))) return true;
    SectionRecord& record = _sections.back();
    std::string_view name = Text(record.NameStart, record.NameLength);
    if (FindSection(name)) {
        // The duplicate loses its name and is never indexed, so lookups by name keep returning the
        // first section.
        record.NameLength = 0;
        return false;
    }
    // Counts named sections rather than all records, since unnamed and duplicate ones take no
    // slot.
    Grow(_sectionSlots, _namedSections, [&](uint32_t section) {
        return SectionHash(Text(_sections[section].NameStart, _sections[section].NameLength));
    });
    Insert(_sectionSlots, SectionHash(name), static_cast<uint32_t>(_sections.size() - 1));
    ++_namedSections;
    return true;
}

std::optional<uint32_t> AtsIni::Storage::FindSection(std::string_view lowerName) const {
    // Unnamed sections are not indexed, so an empty name has no match by definition.
    if (lowerName.empty()) return std::nullopt;
    return Probe(_sectionSlots, SectionHash(lowerName), [&](uint32_t section) {
        return Text(_sections[section].NameStart, _sections[section].NameLength) == lowerName;
    });
}

// The same key can exist in several sections, so a match must also lie in this section's run of
// pairs. Testing against FirstPair first keeps the unsigned subtraction from wrapping.
std::optional<uint32_t> AtsIni::Storage::FindPair(uint32_t section, std::string_view lowerKey) const {
    const SectionRecord& record = _sections[section];
    return Probe(_pairSlots, PairHash(section, lowerKey), [&](uint32_t pair) {
        return pair >= record.FirstPair && pair - record.FirstPair < record.PairCount &&
               Text(_pairs[pair].KeyStart, _pairs[pair].KeyLength) == lowerKey;
    });
}

// Section

AtsIni::Section::Section(std::string_view name, const std::vector<Pair>& pairs, std::string path)
    : AtsParametricBase(std::move(path)) {
    auto storage = std::make_shared<Storage>();
    std::string lowerName = platform::ToLowerUser(name);
    storage->StartSection(lowerName);
    for (const auto& [key, value] : pairs)
        if (!storage->AddPair(key, value))
            throw InvalidArgumentError(FileName() + ": The key '" + platform::Abbreviated(key) +
                                       "' occurs more than once in section '[" + platform::Abbreviated(lowerName) +
                                       "]'.");
    storage->CloseSection();
    // Published only when complete; from here on the storage is reached through a pointer to
    // const.
    _storage = std::move(storage);
}

AtsIni::Section::Section(std::shared_ptr<const Storage> storage, uint32_t index,
                         std::shared_ptr<const std::string> path)
    : AtsParametricBase(std::move(path)), _storage(std::move(storage)), _index(index) {}

std::string_view AtsIni::Section::Name() const {
    const Storage::SectionRecord& record = _storage->Sections()[_index];
    return _storage->Text(record.NameStart, record.NameLength);
}

// Lists the pairs in the order they were added, as views that copy no text.
std::vector<std::pair<std::string_view, std::string_view>> AtsIni::Section::PairDictionary() const {
    const Storage::SectionRecord& record = _storage->Sections()[_index];
    std::vector<std::pair<std::string_view, std::string_view>> pairs;
    pairs.reserve(record.PairCount);
    for (uint32_t i = record.FirstPair; i < record.FirstPair + record.PairCount; ++i) {
        const Storage::PairRecord& pair = _storage->Pairs()[i];
        pairs.emplace_back(_storage->Text(pair.KeyStart, pair.KeyLength),
                           _storage->Text(pair.ValueStart, pair.ValueLength));
    }
    return pairs;
}

// The lower-cased key is a temporary, but the result points into the storage and so outlives it.
std::optional<std::string_view> AtsIni::Section::Find(std::string_view key) const {
    return FindLowerCase(platform::ToLowerUser(key));
}

// Skips the case conversion, so a key containing upper-case letters must be lowered by the caller
// first.
std::optional<std::string_view> AtsIni::Section::FindLowerCase(std::string_view lowerKey) const {
    std::optional<uint32_t> pair = _storage->FindPair(_index, lowerKey);
    if (!pair) return std::nullopt;
    const Storage::PairRecord& record = _storage->Pairs()[*pair];
    return _storage->Text(record.ValueStart, record.ValueLength);
}

// Unlike Find, a missing key throws; the lowered key is kept in a local because the message quotes
// it.
std::string_view AtsIni::Section::operator[](std::string_view key) const {
    std::string lowerKey = platform::ToLowerUser(key);
    if (std::optional<uint32_t> pair = _storage->FindPair(_index, lowerKey)) {
        const Storage::PairRecord& record = _storage->Pairs()[*pair];
        return _storage->Text(record.ValueStart, record.ValueLength);
    }
    throw KeyNotFoundError(FileName() + ": The key '" + platform::Abbreviated(lowerKey) +
                           "' does not exist in section '[" + platform::Abbreviated(Name()) + "]'.");
}

std::string AtsIni::Section::Context(std::string_view lowerKey) const {
    return FileName() + ": The key '" + platform::Abbreviated(lowerKey) + "' in section '[" +
           platform::Abbreviated(Name()) + "]'";
}

// A missing key throws from the lookup before any parsing; a malformed value is reported with the
// file, key and section from Context.
int32_t AtsIni::Section::GetAsInt(std::string_view key) const {
    std::string_view value = (*this)[key];
    return AtsNumberSyntax::ParseInt32(value, Context(platform::ToLowerUser(key)));
}

float AtsIni::Section::GetAsFloat(std::string_view key) const {
    std::string_view value = (*this)[key];
    return AtsNumberSyntax::ParseFp32(value, Context(platform::ToLowerUser(key)));
}

std::vector<AtsIni::Section::Pair> AtsIni::Section::GetPairArray() const {
    std::vector<Pair> pairs;
    for (const auto& [key, value] : PairDictionary()) pairs.emplace_back(key, value);
    return pairs;
}

// AtsIni

AtsIni::AtsIni(std::shared_ptr<const Storage> storage, std::string path)
    : AtsParametricBase(std::move(path)), _storage(std::move(storage)) {}

// Copies the text of all sections into one new storage, so the result does not depend on the
// storages of its sources. A repeated name throws, while several unnamed sections are accepted.
AtsIni::AtsIni(const std::vector<Section>& sections, std::string path) : AtsParametricBase(std::move(path)) {
    auto storage = std::make_shared<Storage>();
    for (const Section& section : sections) {
        storage->StartSection(section.Name());
        for (const auto& [key, value] : section.PairDictionary()) storage->AddPair(key, value);
        if (!storage->CloseSection())
            throw InvalidArgumentError(FileName() + ": The section '[" + platform::Abbreviated(section.Name()) +
                                       "]' occurs more than once.");
    }
    _storage = std::move(storage);
}

// The name views point into the shared storage, not into the temporary Section they are taken
// from, and the Section beside each keeps that storage alive. Names come out in sorted order, not
// in file order.
std::vector<std::pair<std::string_view, AtsIni::Section>> AtsIni::SectionDictionary() const {
    std::vector<std::pair<std::string_view, Section>> sections;
    for (uint32_t i = 0; i < _storage->Sections().size(); ++i)
        if (_storage->IsNamed(i))
            sections.emplace_back(Section(_storage, i, SharedPath()).Name(), Section(_storage, i, SharedPath()));
    std::sort(sections.begin(), sections.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return sections;
}

std::optional<AtsIni::Section> AtsIni::Find(std::string_view sectionName) const {
    return FindLowerCase(platform::ToLowerUser(sectionName));
}

// The returned Section shares the storage and path, so it stays usable after this object is gone.
std::optional<AtsIni::Section> AtsIni::FindLowerCase(std::string_view lowerName) const {
    std::optional<uint32_t> section = _storage->FindSection(lowerName);
    if (!section) return std::nullopt;
    return Section(_storage, *section, SharedPath());
}

AtsIni::Section AtsIni::operator[](std::string_view sectionName) const {
    std::string lowerName = platform::ToLowerUser(sectionName);
    if (std::optional<uint32_t> section = _storage->FindSection(lowerName))
        return Section(_storage, *section, SharedPath());
    throw KeyNotFoundError(FileName() + ": The section '[" + platform::Abbreviated(lowerName) + "]' does not exist.");
}
