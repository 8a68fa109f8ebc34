#pragma once
// The module's parameter file "PluginParameters.txt", read once per environment.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class AtsPluginParameters {
public:
    static constexpr std::string_view PluginParametersFileName = "PluginParameters.txt";

    AtsPluginParameters();

    // An empty sectionName selects the default section (the module's file name).
    std::string GetParameterAsString(std::string_view keyName, std::string_view sectionName = {}) const;
    std::vector<std::string> GetParameterAsStringArray(std::string_view keyName, std::string_view sectionName = {}) const;
    bool GetParameterAsBoolean(std::string_view keyName, std::string_view sectionName = {}) const;
    std::vector<bool> GetParameterAsBooleanArray(std::string_view keyName, std::string_view sectionName = {}) const;
    int32_t GetParameterAsInt32(std::string_view keyName, std::string_view sectionName = {}) const;
    std::vector<int32_t> GetParameterAsInt32Array(std::string_view keyName, std::string_view sectionName = {}) const;
    float GetParameterAsFp32(std::string_view keyName, std::string_view sectionName = {}) const;
    std::vector<float> GetParameterAsFp32Array(std::string_view keyName, std::string_view sectionName = {}) const;
    double GetParameterAsFp64(std::string_view keyName, std::string_view sectionName = {}) const;
    std::vector<double> GetParameterAsFp64Array(std::string_view keyName, std::string_view sectionName = {}) const;

    // The value of keyName in the default section, or nullopt when the section
    // or the key is missing (the cases where a built-in default applies).
    std::optional<std::string> FindParameter(std::string_view keyName) const;
    // Reads the value of keyName as a whole number (element or beacon number);
    // a value that is not one raises an error naming the file, the key and the value.
    int32_t ParseIndex(std::string_view keyName, std::string_view value) const;
};
