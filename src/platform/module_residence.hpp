#pragma once
// Keeps the loaded module that holds this code in memory until the process
// ends. The recorder calls it before it starts its writing thread: on Windows
// a module's unloading runs under the loader's lock, where no thread can be
// waited for, so the module must not go while that thread may still run. On
// POSIX unloading runs the module's destructors, which finish the thread, so
// nothing needs to be done there.
namespace platform {
void KeepThisModuleLoaded();
}
