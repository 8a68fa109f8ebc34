#include "parameter_files/ats_ini.hpp"

#include "parameter_files/ats_number_syntax.hpp"
#include "platform/file_system.hpp"
#include "platform/unicode.hpp"
#include "platform/locale.hpp"
#include "platform/ats_error.hpp"

const std::string& AtsParametricBase::Path() const {
    static const std::string none;
    return _path ? *_path : none;
}

std::string AtsParametricBase::FileName() const { return std::string(platform::LastPathComponent(Path())); }

AtsIni::Section::Section(std::string_view name, PairMap pairs, std::string path)
    : AtsParametricBase(std::move(path)), _name(platform::ToLowerUser(name)), _pairs(std::move(pairs)) {}

AtsIni::Section::Section(std::string_view name, PairMap pairs, std::shared_ptr<const std::string> path)
    : AtsParametricBase(std::move(path)), _name(platform::ToLowerUser(name)), _pairs(std::move(pairs)) {}

const std::string* AtsIni::Section::Find(std::string_view key) const {
    return _pairs.Find(platform::ToLowerUser(key));
}

const std::string& AtsIni::Section::operator[](std::string_view key) const {
    std::string lowerKey = platform::ToLowerUser(key);
    if (const std::string* value = _pairs.Find(lowerKey)) return *value;
    throw KeyNotFoundError(FileName() + ": The key '" + platform::Abbreviated(lowerKey) +
                           "' does not exist in section '[" + platform::Abbreviated(_name) + "]'.");
}

std::string AtsIni::Section::Context(std::string_view lowerKey) const {
    return FileName() + ": The key '" + platform::Abbreviated(lowerKey) + "' in section '[" +
           platform::Abbreviated(_name) + "]'";
}

int32_t AtsIni::Section::GetAsInt(std::string_view key) const {
    const std::string& value = (*this)[key];
    return AtsNumberSyntax::ParseInt32(value, Context(platform::ToLowerUser(key)));
}

float AtsIni::Section::GetAsFloat(std::string_view key) const {
    const std::string& value = (*this)[key];
    return AtsNumberSyntax::ParseFp32(value, Context(platform::ToLowerUser(key)));
}

std::vector<std::pair<std::string, std::string>> AtsIni::Section::GetPairArray() const { return _pairs.Entries(); }

AtsIni::AtsIni(SectionMap sections, std::string path)
    : AtsParametricBase(std::move(path)), _sections(std::move(sections)) {}

const AtsIni::Section* AtsIni::Find(std::string_view sectionName) const {
    auto found = _sections.find(platform::ToLowerUser(sectionName));
    return found == _sections.end() ? nullptr : &found->second;
}

const AtsIni::Section& AtsIni::operator[](std::string_view sectionName) const {
    std::string lowerName = platform::ToLowerUser(sectionName);
    auto found = _sections.find(lowerName);
    if (found == _sections.end())
        throw KeyNotFoundError(FileName() + ": The section '[" + platform::Abbreviated(lowerName) +
                               "]' does not exist.");
    return found->second;
}
