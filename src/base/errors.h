#pragma once

#include <QString>
#include <stdexcept>
#include <string>

namespace tevrin {

// Every failure the program reports is an exception whose what() is the
// user-facing message, UTF-8 encoded.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// A text that is not a whole number in the signed 32-bit range.
class ConvertError : public Error {
public:
    explicit ConvertError(const QString& text)
        : Error(QStringLiteral("'%1' is not a valid integer value").arg(text))
    {
    }
};

// An index, a size or a narrowing outside its range.
class RangeError : public Error {
public:
    RangeError() : Error(QStringLiteral("Range check error")) {}
    explicit RangeError(const QString& message) : Error(message) {}
};

// Checked integer arithmetic that overflowed.
class OverflowError : public Error {
public:
    OverflowError() : Error(QStringLiteral("Integer overflow")) {}
};

inline QString messageOf(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace tevrin
