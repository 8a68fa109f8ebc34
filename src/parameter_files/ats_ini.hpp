#pragma once
// Parsed INI data: named sections of key/value pairs. Section names and keys
// are stored lower-cased and looked up without regard to letter case.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parameter_files/ats_ordered_map.hpp"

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

private:
    std::shared_ptr<const std::string> _path;
};

class AtsIni : public AtsParametricBase {
public:
    class Section : public AtsParametricBase {
    public:
        using PairMap = AtsOrderedMap<std::string>;

        // Keeps pairs (lower-case keys) as given; stores name lower-cased.
        Section(std::string_view name, PairMap pairs, std::string path);
        Section(std::string_view name, PairMap pairs, std::shared_ptr<const std::string> path);

        const std::string& Name() const { return _name; }
        const PairMap& PairDictionary() const { return _pairs; }

        // The value of key (any letter case); KeyNotFoundError when missing.
        const std::string& operator[](std::string_view key) const;
        const std::string& GetAsString(std::string_view key) const { return (*this)[key]; }
        // The value read as a whole number / single-precision number; also
        // FormatError or OverflowError.
        int32_t GetAsInt(std::string_view key) const;
        float GetAsFloat(std::string_view key) const;

        // All pairs in file order.
        std::vector<std::pair<std::string, std::string>> GetPairArray() const;

        // The value of key (any letter case), or null.
        const std::string* Find(std::string_view key) const;

    private:
        std::string Context(std::string_view lowerKey) const;
        std::string _name;
        PairMap _pairs;
    };

    using SectionMap = std::map<std::string, Section, std::less<>>;

    AtsIni(SectionMap sections, std::string path);

    const SectionMap& SectionDictionary() const { return _sections; }

    // The section of that name (any letter case); KeyNotFoundError when missing.
    const Section& operator[](std::string_view sectionName) const;

    // The section of that name (any letter case), or null.
    const Section* Find(std::string_view sectionName) const;

private:
    SectionMap _sections;
};
