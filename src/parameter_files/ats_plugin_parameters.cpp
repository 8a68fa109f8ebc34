/*
 * Gives typed access to the keys of one INI file, which is parsed once in the constructor and then
 * served from memory. Lookups go through GetParameterAsString, GetParameterAsStringArray or
 * FindValue, and each of these first notes the request in _requestedKeys. The plain getters index
 * the INI data directly, while the OrDefault ones go through FindValue, which reports absence as a
 * null pointer. Text becomes a number or a boolean in AtsNumberSyntax, which receives the text
 * built by Context along with the value.
 */
#include "parameter_files/ats_plugin_parameters.hpp"

#include <algorithm>

#include "parameter_files/ats_number_syntax.hpp"
#include "parameter_files/ats_parser.hpp"
#include "parameter_files/ats_storage.hpp"
#include "platform/locale.hpp"
#include "platform/unicode.hpp"
#include "runtime/ats_debug.hpp"
#include "platform/ats_error.hpp"
#include "runtime/ats_module.hpp"

AtsPluginParameters::AtsPluginParameters() : _parametersBody(Read()) {}

// Absorbs only FileNotFoundError. Other kinds of error, such as the InvalidArgumentError for a
// repeated section, pass out of the constructor, so no object comes to exist without its data.
AtsIni AtsPluginParameters::Read() {
    const std::string fileName(PluginParametersFileName);
    try {
        return AtsParser::ParseIni(fileName, AtsStorage::ReadText);
    } catch (const FileNotFoundError& error) {
        AtsDebug::LogWarning("Continue running: ", std::string_view(error.what()));
        // An INI without sections takes the place of the missing file, so FindValue finds nothing
        // and the OrDefault getters return their defaults. It still carries the file name, which
        // Context needs.
        return AtsIni({}, fileName);
    }
}

// An empty name means the section named after the module. Record, Context and FindValue repeat
// this rule, and all four must agree, or a key would be noted or reported under another section
// than the one it is read from.
const AtsIni::Section& AtsPluginParameters::SectionOf(std::string_view sectionName) const {
    if (sectionName.empty()) return _parametersBody[AtsModule::ModuleName()];
    return _parametersBody[sectionName];
}

// Builds the place text for conversion errors, with key and section lower-cased: key "DoorDelay"
// in section "Panel" ends in "The key 'doordelay' in section '[panel]'". The getters build it on
// every conversion, also when the value turns out to be valid.
std::string AtsPluginParameters::Context(std::string_view keyName, std::string_view sectionName) const {
    std::string section = platform::ToLowerUser(sectionName.empty() ? AtsModule::ModuleName() : sectionName);
    return _parametersBody.FileName() + ": The key '" + platform::Abbreviated(platform::ToLowerUser(keyName)) +
           "' in section '[" + section + "]'";
}

// Keeps the requests in the order they first came. Section and key are lower-cased before the
// search, and an empty section becomes the module name, so asking for the default section by its
// name gives the same entry as leaving it out.
void AtsPluginParameters::Record(std::string_view keyName, std::string_view sectionName) const {
    RequestedKey requested{platform::ToLowerUser(sectionName.empty() ? AtsModule::ModuleName() : sectionName),
                           platform::ToLowerUser(keyName), {}};
    if (std::find(_requestedKeys.begin(), _requestedKeys.end(), requested) != _requestedKeys.end()) return;
    // Spelling is still empty during the search above; it receives the caller's own form of the
    // key only when the entry is about to be stored.
    requested.Spelling = keyName;
    _requestedKeys.push_back(std::move(requested));
}

std::string AtsPluginParameters::GetParameterAsString(std::string_view keyName, std::string_view sectionName) const {
    // Recorded before the lookup, so a key counts as requested even when the lookup does not
    // succeed.
    Record(keyName, sectionName);
    return SectionOf(sectionName)[keyName];
}

std::vector<std::string> AtsPluginParameters::GetParameterAsStringArray(std::string_view keyName,
                                                                        std::string_view sectionName) const {
    Record(keyName, sectionName);
    std::string value;
    // Drops every space, also those inside a piece, but no other blanks: "1 0, 2" becomes "10,2".
    for (char c : SectionOf(sectionName)[keyName])
        if (c != ' ') value += c;
    std::vector<std::string> pieces;
    size_t start = 0;
    // Empty pieces are kept: "1,,3" gives "1", "" and "3", "1," gives "1" and "", and an empty
    // value gives one empty piece. The result therefore holds at least one element.
    for (;;) {
        size_t comma = value.find(',', start);
        pieces.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return pieces;
        start = comma + 1;
    }
}

// Converts the pieces in order and shares one context text between them, so an error names the key
// but not the position of the piece. Empty pieces are passed to convert as well; no default
// applies to them.
template <class Value, class Convert>
std::vector<Value> AtsPluginParameters::ConvertArray(std::string_view keyName, std::string_view sectionName,
                                                     Convert convert) const {
    std::vector<std::string> pieces = GetParameterAsStringArray(keyName, sectionName);
    std::string context = Context(keyName, sectionName);
    std::vector<Value> values;
    values.reserve(pieces.size());
    for (const auto& piece : pieces) values.push_back(convert(piece, context));
    return values;
}

bool AtsPluginParameters::GetParameterAsBoolean(std::string_view keyName, std::string_view sectionName) const {
    return AtsNumberSyntax::ParseBoolean(GetParameterAsString(keyName, sectionName), Context(keyName, sectionName));
}

std::vector<bool> AtsPluginParameters::GetParameterAsBooleanArray(std::string_view keyName,
                                                                 std::string_view sectionName) const {
    return ConvertArray<bool>(keyName, sectionName, AtsNumberSyntax::ParseBoolean);
}

int32_t AtsPluginParameters::GetParameterAsInt32(std::string_view keyName, std::string_view sectionName) const {
    return AtsNumberSyntax::ParseInt32(GetParameterAsString(keyName, sectionName), Context(keyName, sectionName));
}

std::vector<int32_t> AtsPluginParameters::GetParameterAsInt32Array(std::string_view keyName,
                                                                  std::string_view sectionName) const {
    return ConvertArray<int32_t>(keyName, sectionName, AtsNumberSyntax::ParseInt32);
}

float AtsPluginParameters::GetParameterAsFp32(std::string_view keyName, std::string_view sectionName) const {
    return AtsNumberSyntax::ParseFp32(GetParameterAsString(keyName, sectionName), Context(keyName, sectionName));
}

std::vector<float> AtsPluginParameters::GetParameterAsFp32Array(std::string_view keyName,
                                                               std::string_view sectionName) const {
    return ConvertArray<float>(keyName, sectionName, AtsNumberSyntax::ParseFp32);
}

double AtsPluginParameters::GetParameterAsFp64(std::string_view keyName, std::string_view sectionName) const {
    return AtsNumberSyntax::ParseFp64(GetParameterAsString(keyName, sectionName), Context(keyName, sectionName));
}

std::vector<double> AtsPluginParameters::GetParameterAsFp64Array(std::string_view keyName,
                                                                std::string_view sectionName) const {
    return ConvertArray<double>(keyName, sectionName, AtsNumberSyntax::ParseFp64);
}

// A missing section and a missing key both give null, so callers cannot tell them apart. A key
// that is present with an empty value gives a pointer to an empty string instead.
const std::string* AtsPluginParameters::FindValue(std::string_view keyName, std::string_view sectionName) const {
    Record(keyName, sectionName);
    const AtsIni::Section* section = _parametersBody.Find(sectionName.empty() ? AtsModule::ModuleName() : sectionName);
    return section == nullptr ? nullptr : section->Find(keyName);
}

// A key with an empty value gives an empty string, not nullopt.
std::optional<std::string> AtsPluginParameters::FindParameter(std::string_view keyName) const {
    const std::string* value = FindValue(keyName, {});
    if (value == nullptr) return std::nullopt;
    return *value;
}

std::string AtsPluginParameters::GetParameterAsStringOrDefault(std::string_view keyName, std::string_view defaultValue,
                                                               std::string_view sectionName) const {
    const std::string* value = FindValue(keyName, sectionName);
    // The default applies only to a missing key; a present but empty value is returned as it is,
    // unlike in ConvertOrDefault.
    return value == nullptr ? std::string(defaultValue) : *value;
}

template <class Value, class Convert>
Value AtsPluginParameters::ConvertOrDefault(std::string_view keyName, Value defaultValue, std::string_view sectionName,
                                            Convert convert) const {
    const std::string* value = FindValue(keyName, sectionName);
    // An empty value counts as not set and yields the default. Other text must pass convert, so a
    // malformed value is not replaced by the default.
    if (value == nullptr || value->empty()) return defaultValue;
    return convert(*value, Context(keyName, sectionName));
}

bool AtsPluginParameters::GetParameterAsBooleanOrDefault(std::string_view keyName, bool defaultValue,
                                                         std::string_view sectionName) const {
    return ConvertOrDefault(keyName, defaultValue, sectionName, AtsNumberSyntax::ParseBoolean);
}

int32_t AtsPluginParameters::GetParameterAsInt32OrDefault(std::string_view keyName, int32_t defaultValue,
                                                          std::string_view sectionName) const {
    return ConvertOrDefault(keyName, defaultValue, sectionName, AtsNumberSyntax::ParseInt32);
}

float AtsPluginParameters::GetParameterAsFp32OrDefault(std::string_view keyName, float defaultValue,
                                                       std::string_view sectionName) const {
    return ConvertOrDefault(keyName, defaultValue, sectionName, AtsNumberSyntax::ParseFp32);
}

double AtsPluginParameters::GetParameterAsFp64OrDefault(std::string_view keyName, double defaultValue,
                                                        std::string_view sectionName) const {
    return ConvertOrDefault(keyName, defaultValue, sectionName, AtsNumberSyntax::ParseFp64);
}

// Neither looks up nor records the key: the caller brings the value, and keyName only serves the
// error text, which places it in the default section.
int32_t AtsPluginParameters::ParseIndex(std::string_view keyName, std::string_view value) const {
    return AtsNumberSyntax::ParseInt32(value, Context(keyName, {}));
}
