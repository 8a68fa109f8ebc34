#include "parameter_files/ats_plugin_parameters.hpp"

#include "runtime/ats_error.hpp"

// Placeholder until the parameter file reader lands: no parameters at all.
AtsPluginParameters::AtsPluginParameters() = default;

namespace {
[[noreturn]] void Missing(std::string_view keyName) {
    throw KeyNotFoundError("PluginParameters.txt: The key '" + std::string(keyName) + "' does not exist.");
}
}  // namespace

std::string AtsPluginParameters::GetParameterAsString(std::string_view k, std::string_view) const { Missing(k); }
std::vector<std::string> AtsPluginParameters::GetParameterAsStringArray(std::string_view k, std::string_view) const { Missing(k); }
bool AtsPluginParameters::GetParameterAsBoolean(std::string_view k, std::string_view) const { Missing(k); }
std::vector<bool> AtsPluginParameters::GetParameterAsBooleanArray(std::string_view k, std::string_view) const { Missing(k); }
int32_t AtsPluginParameters::GetParameterAsInt32(std::string_view k, std::string_view) const { Missing(k); }
std::vector<int32_t> AtsPluginParameters::GetParameterAsInt32Array(std::string_view k, std::string_view) const { Missing(k); }
float AtsPluginParameters::GetParameterAsFp32(std::string_view k, std::string_view) const { Missing(k); }
std::vector<float> AtsPluginParameters::GetParameterAsFp32Array(std::string_view k, std::string_view) const { Missing(k); }
double AtsPluginParameters::GetParameterAsFp64(std::string_view k, std::string_view) const { Missing(k); }
std::vector<double> AtsPluginParameters::GetParameterAsFp64Array(std::string_view k, std::string_view) const { Missing(k); }
std::optional<std::string> AtsPluginParameters::FindParameter(std::string_view) const { return std::nullopt; }
int32_t AtsPluginParameters::ParseIndex(std::string_view, std::string_view value) const { return std::stoi(std::string(value)); }
