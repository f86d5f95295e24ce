#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tevrin {

// Every failure the program reports is an exception whose what() is the
// user-facing message, UTF-8 encoded.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// A text that is not a whole number in the signed 32-bit range.
class ConvertError : public Error {
public:
    explicit ConvertError(std::string_view text)
        : Error("'" + std::string(text) + "' is not a valid integer value")
    {
    }
};

// An index, a size or a narrowing outside its range.
class RangeError : public Error {
public:
    RangeError() : Error("Range check error") {}
    explicit RangeError(const std::string& message) : Error(message) {}
};

// Checked integer arithmetic that overflowed.
class OverflowError : public Error {
public:
    OverflowError() : Error("Integer overflow") {}
};

} // namespace tevrin
