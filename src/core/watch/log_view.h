#pragma once

#include <string>

namespace tevrin {

// The status log as the core writes into it, in UTF-8.
class LogView {
public:
    virtual ~LogView() = default;
    // Inserts the line above all older ones.
    virtual void logLine(const std::string& line) = 0;
    // The current timestamp that begins "%s - " lines.
    virtual std::string timestamp() const = 0;
};

} // namespace tevrin
