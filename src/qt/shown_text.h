#pragma once

// The shown texts of core/base/shown_text.h for Qt's texts: bounds in
// characters are Qt's (UTF-16 units), as the core counts them.

#include "core/base/shown_text.h"

#include <QString>
#include <QStringView>

namespace tevrin {

// As shown::oneLine.
QString oneLine(QStringView text);

// As shown::outsideLine.
QString outsideLine(QStringView text);

// As shown::elided (maxChars at least 1).
QString elided(QStringView text, qsizetype maxChars);

constexpr qsizetype ReadFactor = static_cast<qsizetype>(shown::ReadFactor);

// As shown::boundedLines; only the first ReadFactor * maxChars characters of
// text are read.
QString boundedLines(QStringView text, qsizetype maxLineChars, qsizetype maxChars);

} // namespace tevrin
