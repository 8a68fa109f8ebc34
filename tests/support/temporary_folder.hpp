#pragma once
// A folder of its own under SFATS_TEST_TEMP (set by the build's test
// environment) or the system's temporary directory, removed with all it holds
// when the object goes.
#include <filesystem>
#include <string>
#include <string_view>

namespace test_support {
class TemporaryFolder {
public:
    // ModuleDirectory also points AtsModule at a module file SfAts.dll in the
    // folder while alive, so that relative paths of the module resolve here.
    enum class Use { Plain, ModuleDirectory };

    explicit TemporaryFolder(Use use = Use::Plain);
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& Root() const { return _root; }
    // The folder as UTF-8 text.
    std::string Directory() const;
    // The full UTF-8 path of name (UTF-8, may hold sub-folders written with
    // "/"), in the system's own separators.
    std::string Path(std::string_view name) const;
    // Writes bytes to name, making its sub-folders; returns Path(name).
    std::string Write(std::string_view name, std::string_view bytes) const;

private:
    std::filesystem::path _root;
    Use _use;
};
}  // namespace test_support
