/*
 * Copies the arguments, then points into the copies once _texts has stopped growing; a null ends
 * the list.
 */
#include "platform/program_arguments.hpp"

namespace platform {
ProgramArguments::ProgramArguments(int argc, char** argv) : _texts(argv, argv + argc) {
    for (std::string& text : _texts) _pointers.push_back(text.data());
    _pointers.push_back(nullptr);
}
}  // namespace platform
