/*
 * Pins the module that contains this function's own address, so later FreeLibrary calls cannot
 * unload it.
 */
#include <windows.h>

#include "platform/module_residence.hpp"

namespace platform {
void KeepThisModuleLoaded() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&KeepThisModuleLoaded), &module);
}
}  // namespace platform
