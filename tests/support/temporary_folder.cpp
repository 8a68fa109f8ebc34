#include "support/temporary_folder.hpp"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>

#include "base/ats_module.hpp"
#include "support/test_support.hpp"

namespace test_support {
namespace {
// SFATS_TEST_TEMP when the build's test environment sets it, else the system's temporary directory;
// a full path in the system's own form either way (on Windows with its drive, as the tests expect).
std::filesystem::path Base() {
    if (const char* base = std::getenv("SFATS_TEST_TEMP"); base != nullptr && *base != '\0')
        return std::filesystem::absolute(PathFromUtf8(base)).make_preferred();
    return std::filesystem::temp_directory_path();
}
}  // namespace

TemporaryFolder::TemporaryFolder(Use use) : _use(use) {
    // The clock keeps parallel test processes apart, the counter the folders of one process.
    static std::atomic<int> counter{0};
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    _root = Base() / ("sfats-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(_root);
    std::filesystem::create_directories(_root);
    if (_use == Use::ModuleDirectory) AtsModule::SetModulePath(Path("SfAts.dll"));
}

TemporaryFolder::~TemporaryFolder() {
    if (_use == Use::ModuleDirectory) AtsModule::SetModulePath(std::nullopt);
    std::error_code ignored;
    std::filesystem::remove_all(_root, ignored);
}

std::string TemporaryFolder::Directory() const { return Utf8Of(_root); }

std::string TemporaryFolder::Path(std::string_view name) const {
    return Utf8Of((_root / PathFromUtf8(name)).make_preferred());
}

std::string TemporaryFolder::Write(std::string_view name, std::string_view bytes) const {
    std::filesystem::path path = (_root / PathFromUtf8(name)).make_preferred();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return Utf8Of(path);
}
}  // namespace test_support
