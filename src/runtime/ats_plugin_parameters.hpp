#pragma once
// The module's parameter file "PluginParameters.txt" in the module's
// directory, read once per environment. Lookups without a section name use
// the default section, named after the module's file name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parameter_files/ats_ini.hpp"
#include "platform/locale.hpp"

class AtsPluginParameters {
public:
    static constexpr std::string_view PluginParametersFileName = "PluginParameters.txt";

    // Reads the file and the user's number conventions; a missing file gives a
    // Warning line and no sections.
    AtsPluginParameters();

    // The user's number conventions as read with the file: the getters read
    // every number with them, and so may the behaviours.
    const platform::NumberFormat& UserNumberFormat() const { return _numberFormat; }

    // An empty sectionName selects the default section (the module's file name).
    // Missing section or key: KeyNotFoundError; values that do not convert:
    // FormatError or OverflowError.
    std::string GetParameterAsString(std::string_view keyName, std::string_view sectionName = {}) const;
    // The value without its spaces, split at every ",".
    std::vector<std::string> GetParameterAsStringArray(std::string_view keyName,
                                                       std::string_view sectionName = {}) const;
    bool GetParameterAsBoolean(std::string_view keyName, std::string_view sectionName = {}) const;
    std::vector<bool> GetParameterAsBooleanArray(std::string_view keyName, std::string_view sectionName = {}) const;
    int32_t GetParameterAsInt32(std::string_view keyName, std::string_view sectionName = {}) const;
    std::vector<int32_t> GetParameterAsInt32Array(std::string_view keyName, std::string_view sectionName = {}) const;
    float GetParameterAsFp32(std::string_view keyName, std::string_view sectionName = {}) const;
    std::vector<float> GetParameterAsFp32Array(std::string_view keyName, std::string_view sectionName = {}) const;
    double GetParameterAsFp64(std::string_view keyName, std::string_view sectionName = {}) const;
    std::vector<double> GetParameterAsFp64Array(std::string_view keyName, std::string_view sectionName = {}) const;

    // Getters for optional keys: defaultValue when the section or the key is
    // missing, and for the typed getters also when the value is empty; a value
    // that is there but does not convert still raises FormatError or
    // OverflowError, so a mistyped setting never passes as the default.
    std::string GetParameterAsStringOrDefault(std::string_view keyName, std::string_view defaultValue,
                                              std::string_view sectionName = {}) const;
    bool GetParameterAsBooleanOrDefault(std::string_view keyName, bool defaultValue,
                                        std::string_view sectionName = {}) const;
    int32_t GetParameterAsInt32OrDefault(std::string_view keyName, int32_t defaultValue,
                                         std::string_view sectionName = {}) const;
    float GetParameterAsFp32OrDefault(std::string_view keyName, float defaultValue,
                                      std::string_view sectionName = {}) const;
    double GetParameterAsFp64OrDefault(std::string_view keyName, double defaultValue,
                                       std::string_view sectionName = {}) const;

    // The value of keyName in the default section, or nullopt when the section
    // or the key is missing (the cases where a built-in default applies).
    std::optional<std::string> FindParameter(std::string_view keyName) const;
    // Reads the value of keyName as a whole number (element or beacon number);
    // a value that is not one raises FormatError (OverflowError when out of
    // range) naming the file, the key and the value.
    int32_t ParseIndex(std::string_view keyName, std::string_view value) const;

    // A key some getter asked for: the section (lower case, the default
    // section by its name), the key (lower case) and the key as the first
    // request spelt it ("VigilanceTimeout"), for a tool to show it so.
    struct RequestedKey {
        std::string Section;
        std::string Key;
        std::string Spelling;
        // The same key of the same section, however spelt.
        bool operator==(const RequestedKey& other) const { return Section == other.Section && Key == other.Key; }
    };
    // Every key the getters were asked for, once each, in the order of the
    // first request; what the behaviours read, so that a tool can tell which
    // keys of the file nobody reads.
    const std::vector<RequestedKey>& RequestedKeys() const { return _requestedKeys; }

private:
    // Notes the key as asked for; returns it lower-cased.
    std::string Record(std::string_view keyName, std::string_view sectionName) const;
    static AtsIni Read();
    AtsIni::Section SectionOf(std::string_view sectionName) const;
    std::optional<std::string_view> FindValue(std::string_view keyName, std::string_view sectionName) const;
    template <class Value>
    Value ConvertOrDefault(std::string_view keyName, Value defaultValue, std::string_view sectionName,
                           Value (*parse)(std::string_view, const platform::NumberFormat&, std::string_view)) const;
    std::string Context(std::string_view keyName, std::string_view sectionName) const;
    // parse(text, format, context) with the context built only on error.
    template <class Value>
    Value Convert(Value (*parse)(std::string_view, const platform::NumberFormat&, std::string_view),
                  std::string_view text, std::string_view keyName, std::string_view sectionName) const;
    template <class Value, class Parse>
    std::vector<Value> ConvertArray(std::string_view keyName, std::string_view sectionName, Parse parse) const;

    platform::NumberFormat _numberFormat;
    AtsIni _parametersBody;
    std::string _defaultSectionName;  // lower case
    mutable std::vector<RequestedKey> _requestedKeys;
};
