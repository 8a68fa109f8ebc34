/*
 * Runs the converter as a child process, looked up through PATH, and blocks until it ends.
 */
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>

#include <string>

#include "tools/simulator/png_conversion.hpp"

extern char** environ;

namespace simulator {
bool ConvertSvgToPng(const std::filesystem::path& svg, const std::filesystem::path& png) {
    std::string program = "rsvg-convert", output = "--output=" + png.string(), input = svg.string();
    // No shell takes part, so a space in a path needs no quoting; the closing null ends the list.
    char* arguments[] = {program.data(), output.data(), input.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The converter's own messages would only confuse the run's report.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int started = posix_spawnp(&child, program.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return false;
    int status = 0;
    if (waitpid(child, &status, 0) != child) return false;
    // A program that cannot be run may show only as exit status 127, so a successful spawn proves
    // nothing.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && std::filesystem::exists(png);
}
}  // namespace simulator
