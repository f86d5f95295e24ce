#pragma once

#include <QString>

namespace tevrin {

// The status log as the core writes into it.
class LogView {
public:
    virtual ~LogView() = default;
    // Inserts the line above all older ones.
    virtual void logLine(const QString& line) = 0;
    // The current timestamp that begins "%s - " lines.
    virtual QString timestamp() const = 0;
};

} // namespace tevrin
