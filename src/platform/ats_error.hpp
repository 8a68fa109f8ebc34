#pragma once
// Error kinds raised by the module. The message is the text the user sees.
// They live in the platform layer, the lowest one, so every layer may raise them.
#include <stdexcept>
#include <string>

class AtsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A missing INI section or key, or a missing bus key.
class KeyNotFoundError : public AtsError {
public:
    using AtsError::AtsError;
};
// A file that does not exist.
class FileNotFoundError : public AtsError {
public:
    using AtsError::AtsError;
};
// An array element or track position outside its range.
class IndexOutOfRangeError : public AtsError {
public:
    using AtsError::AtsError;
};
// A repeated INI section or key, an unknown encoding name.
class InvalidArgumentError : public AtsError {
public:
    using AtsError::AtsError;
};
// Table text without rows, an ambiguous track lookup, audio device set-up.
class InvalidOperationError : public AtsError {
public:
    using AtsError::AtsError;
};
// A value that does not follow the number syntax.
class FormatError : public AtsError {
public:
    using AtsError::AtsError;
};
// A number beyond the range of its type.
class OverflowError : public AtsError {
public:
    using AtsError::AtsError;
};
// A file that exists but cannot be opened or read.
class FileAccessError : public AtsError {
public:
    using AtsError::AtsError;
};
