#pragma once
// A scenario file that cannot be read: the message names the file, the line and
// what was expected there.
#include <stdexcept>
#include <string>

namespace simulator {
class ScenarioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
}  // namespace simulator
