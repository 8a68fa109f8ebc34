/*
 * Answers typed lookups in the parsed parameter file. A lookup first passes through Record, which
 * notes the key, and then fetches the text: through SectionOf when a missing section or key must
 * raise, through FindValue when it may be absent. Convert hands the text to a parser together with
 * the number format captured at construction, and supplies file, key and section for an error
 * message. Array getters split the text at commas and convert it piece by piece. The list of
 * requested keys is mutable, so even the const getters change the object.
 */
#include "runtime/ats_plugin_parameters.hpp"

#include <algorithm>

#include "parameter_files/ats_number_syntax.hpp"
#include "parameter_files/ats_parser.hpp"
#include "parameter_files/ats_storage.hpp"
#include "platform/locale.hpp"
#include "platform/unicode.hpp"
#include "base/ats_debug.hpp"
#include "platform/ats_error.hpp"
#include "base/ats_module.hpp"

// The default section name is lower-cased once here, because FindValue looks it up in that form
// and Record stores it so.
AtsPluginParameters::AtsPluginParameters()
    : _numberFormat(platform::UserNumberFormat()),
      _parametersBody(Read()),
      _defaultSectionName(platform::ToLowerUser(AtsModule::ModuleName())) {}

AtsIni AtsPluginParameters::Read() {
    const std::string fileName(PluginParametersFileName);
    // Only a missing file is tolerated; a parse error leaves the constructor. The empty result
    // still carries the file name, so that Context can name the file in later messages.
    try {
        return AtsParser::ParseIni(fileName, AtsStorage::ReadText);
    } catch (const FileNotFoundError& error) {
        AtsDebug::LogWarning("Continue running: ", std::string_view(error.what()));
        return AtsIni(std::vector<AtsIni::Section>{}, fileName);
    }
}

AtsIni::Section AtsPluginParameters::SectionOf(std::string_view sectionName) const {
    if (sectionName.empty()) return _parametersBody[AtsModule::ModuleName()];
    return _parametersBody[sectionName];
}

std::string AtsPluginParameters::Context(std::string_view keyName, std::string_view sectionName) const {
    // Key and section appear in lower case whatever the caller wrote: "VigilanceTimeout" is
    // reported as 'vigilancetimeout'.
    std::string section = platform::ToLowerUser(sectionName.empty() ? AtsModule::ModuleName() : sectionName);
    return _parametersBody.FileName() + ": The key '" + platform::Abbreviated(platform::ToLowerUser(keyName)) +
           "' in section '[" + section + "]'";
}

std::string AtsPluginParameters::Record(std::string_view keyName, std::string_view sectionName) const {
    RequestedKey requested{sectionName.empty() ? _defaultSectionName : platform::ToLowerUser(sectionName),
                           platform::ToLowerUser(keyName),
                           {}};
    // Spelling is still empty here and plays no part in the comparison. Asking for "SpeedLimit"
    // and later for "speedlimit" therefore leaves one entry, spelt "SpeedLimit".
    if (std::find(_requestedKeys.begin(), _requestedKeys.end(), requested) == _requestedKeys.end()) {
        requested.Spelling = keyName;
        _requestedKeys.push_back(requested);
    }
    // The list received a copy above, so moving the key out of the local leaves the stored entry
    // intact.
    return std::move(requested.Key);
}

std::string AtsPluginParameters::GetParameterAsString(std::string_view keyName, std::string_view sectionName) const {
    // Noted before the lookup, so a key that turns out to be missing is listed as requested too.
    Record(keyName, sectionName);
    return std::string(SectionOf(sectionName)[keyName]);
}

std::vector<std::string> AtsPluginParameters::GetParameterAsStringArray(std::string_view keyName,
                                                                        std::string_view sectionName) const {
    Record(keyName, sectionName);
    // Spaces go everywhere, inside a piece as well, while tabs stay: "1 0, 2,,3" becomes "10",
    // "2", "" and "3". An empty value gives one empty piece, never an empty list, and a trailing
    // comma adds an empty last piece.
    std::string value;
    for (char c : SectionOf(sectionName)[keyName])
        if (c != ' ') value += c;
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t comma = value.find(',', start);
        pieces.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return pieces;
        start = comma + 1;
    }
}

template <class Value>
Value AtsPluginParameters::Convert(Value (*parse)(std::string_view, const platform::NumberFormat&, std::string_view),
                                   std::string_view text, std::string_view keyName,
                                   std::string_view sectionName) const {
    // The parser runs with the context that InContext passes in; the second lambda builds the real
    // one, which costs several strings, only when an error needs it.
    return AtsNumberSyntax::InContext([&](std::string_view none) { return parse(text, _numberFormat, none); },
                                      [&] { return Context(keyName, sectionName); });
}

namespace {
// Takes a number format it does not use, so that booleans fit the parser signature Convert
// expects.
bool ParseBoolean(std::string_view text, const platform::NumberFormat&, std::string_view context) {
    return AtsNumberSyntax::ParseBoolean(text, context);
}
}  // namespace

template <class Value, class Parse>
std::vector<Value> AtsPluginParameters::ConvertArray(std::string_view keyName, std::string_view sectionName,
                                                     Parse parse) const {
    std::vector<std::string> pieces = GetParameterAsStringArray(keyName, sectionName);
    std::vector<Value> values;
    values.reserve(pieces.size());
    // The first piece that does not convert raises, so a caller gets the whole list or none of it.
    // Empty pieces reach the parser like others.
    for (const auto& piece : pieces) values.push_back(Convert<Value>(parse, piece, keyName, sectionName));
    return values;
}

bool AtsPluginParameters::GetParameterAsBoolean(std::string_view keyName, std::string_view sectionName) const {
    // A missing key has already raised in GetParameterAsString before conversion starts. The
    // temporary string lives until the full expression ends, so the view Convert receives stays
    // valid.
    return Convert<bool>(ParseBoolean, GetParameterAsString(keyName, sectionName), keyName, sectionName);
}

std::vector<bool> AtsPluginParameters::GetParameterAsBooleanArray(std::string_view keyName,
                                                                  std::string_view sectionName) const {
    return ConvertArray<bool>(keyName, sectionName, ParseBoolean);
}

int32_t AtsPluginParameters::GetParameterAsInt32(std::string_view keyName, std::string_view sectionName) const {
    return Convert<int32_t>(AtsNumberSyntax::ParseInt32WithFormat, GetParameterAsString(keyName, sectionName), keyName,
                            sectionName);
}

std::vector<int32_t> AtsPluginParameters::GetParameterAsInt32Array(std::string_view keyName,
                                                                   std::string_view sectionName) const {
    return ConvertArray<int32_t>(keyName, sectionName, AtsNumberSyntax::ParseInt32WithFormat);
}

float AtsPluginParameters::GetParameterAsFp32(std::string_view keyName, std::string_view sectionName) const {
    return Convert<float>(AtsNumberSyntax::ParseFp32WithFormat, GetParameterAsString(keyName, sectionName), keyName,
                          sectionName);
}

std::vector<float> AtsPluginParameters::GetParameterAsFp32Array(std::string_view keyName,
                                                                std::string_view sectionName) const {
    return ConvertArray<float>(keyName, sectionName, AtsNumberSyntax::ParseFp32WithFormat);
}

double AtsPluginParameters::GetParameterAsFp64(std::string_view keyName, std::string_view sectionName) const {
    return Convert<double>(AtsNumberSyntax::ParseFp64WithFormat, GetParameterAsString(keyName, sectionName), keyName,
                           sectionName);
}

std::vector<double> AtsPluginParameters::GetParameterAsFp64Array(std::string_view keyName,
                                                                 std::string_view sectionName) const {
    return ConvertArray<double>(keyName, sectionName, AtsNumberSyntax::ParseFp64WithFormat);
}

std::optional<std::string_view> AtsPluginParameters::FindValue(std::string_view keyName,
                                                               std::string_view sectionName) const {
    std::string lowerKey = Record(keyName, sectionName);
    std::optional<AtsIni::Section> section =
        sectionName.empty() ? _parametersBody.FindLowerCase(_defaultSectionName) : _parametersBody.Find(sectionName);
    if (!section) return std::nullopt;
    // The view outlives the local section, so the text it points to must belong to _parametersBody
    // and not to the Section object.
    return section->FindLowerCase(lowerKey);
}

std::optional<std::string> AtsPluginParameters::FindParameter(std::string_view keyName) const {
    std::optional<std::string_view> value = FindValue(keyName, {});
    if (!value) return std::nullopt;
    // A key without a value comes back as an empty string, distinct from nullopt;
    // SetNameAndIndexFromPluginParameters relies on that difference.
    return std::string(*value);
}

std::string AtsPluginParameters::GetParameterAsStringOrDefault(std::string_view keyName, std::string_view defaultValue,
                                                               std::string_view sectionName) const {
    std::optional<std::string_view> value = FindValue(keyName, sectionName);
    return std::string(value ? *value : defaultValue);
}

template <class Value>
Value AtsPluginParameters::ConvertOrDefault(std::string_view keyName, Value defaultValue, std::string_view sectionName,
                                            Value (*parse)(std::string_view, const platform::NumberFormat&,
                                                           std::string_view)) const {
    std::optional<std::string_view> value = FindValue(keyName, sectionName);
    // With a default of 5, a missing key and an empty value both give 5, the value 7 gives 7, and
    // the value x goes to the parser and raises.
    if (!value || value->empty()) return defaultValue;
    return Convert<Value>(parse, *value, keyName, sectionName);
}

bool AtsPluginParameters::GetParameterAsBooleanOrDefault(std::string_view keyName, bool defaultValue,
                                                         std::string_view sectionName) const {
    return ConvertOrDefault<bool>(keyName, defaultValue, sectionName, ParseBoolean);
}

int32_t AtsPluginParameters::GetParameterAsInt32OrDefault(std::string_view keyName, int32_t defaultValue,
                                                          std::string_view sectionName) const {
    return ConvertOrDefault<int32_t>(keyName, defaultValue, sectionName, AtsNumberSyntax::ParseInt32WithFormat);
}

float AtsPluginParameters::GetParameterAsFp32OrDefault(std::string_view keyName, float defaultValue,
                                                       std::string_view sectionName) const {
    return ConvertOrDefault<float>(keyName, defaultValue, sectionName, AtsNumberSyntax::ParseFp32WithFormat);
}

double AtsPluginParameters::GetParameterAsFp64OrDefault(std::string_view keyName, double defaultValue,
                                                        std::string_view sectionName) const {
    return ConvertOrDefault<double>(keyName, defaultValue, sectionName, AtsNumberSyntax::ParseFp64WithFormat);
}

// Neither looks the key up nor records it: value is expected to come from FindParameter, which
// does both. keyName serves the error message alone, which names the default section, so a value
// taken from another section would be reported under the wrong one.
int32_t AtsPluginParameters::ParseIndex(std::string_view keyName, std::string_view value) const {
    return Convert<int32_t>(AtsNumberSyntax::ParseInt32WithFormat, value, keyName, {});
}
