/*
 * Reads and writes variables through the wide Win32 calls, converting from and to UTF-8. Reading
 * takes two calls, one for the size and one for the value.
 */
#include <windows.h>

#include <vector>

#include "platform/environment.hpp"
#include "platform/text_encoding.hpp"

namespace platform {
std::optional<std::string> EnvironmentValue(std::string_view name) {
    std::wstring key = Utf8ToWide(name);
    // Cleared so that a leftover ERROR_ENVVAR_NOT_FOUND is not taken for this call's result.
    SetLastError(ERROR_SUCCESS);
    DWORD size = ::GetEnvironmentVariableW(key.c_str(), nullptr, 0);
    if (size == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::string();
    }
    std::vector<wchar_t> buffer(size);
    DWORD length = ::GetEnvironmentVariableW(key.c_str(), buffer.data(), size);
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    // For "abc" size is 4 with the terminator and length is 3. A length of size or more means the
    // value grew between the calls, and gives an empty string.
    return WideToUtf8(std::wstring_view(buffer.data(), length < size ? length : 0));
}

void SetEnvironmentValue(std::string_view name, const std::optional<std::string>& value) {
    std::wstring key = Utf8ToWide(name);
    if (value)
        ::SetEnvironmentVariableW(key.c_str(), Utf8ToWide(*value).c_str());
    else
        ::SetEnvironmentVariableW(key.c_str(), nullptr);
}
}  // namespace platform
