#include "qt/shown_text.h"

#include "core/base/shown_text.h"
#include "qt/qt_utf8.h"

#include <algorithm>
#include <string>

namespace tevrin {

namespace {

// The first n characters of text, fewer rather than half a surrogate pair:
// what the core reads of it decides nothing past that.
std::string utf8Left(QStringView text, qsizetype n)
{
    n = std::clamp<qsizetype>(n, 0, text.size());
    if (n > 0 && n < text.size() && text[n - 1].isHighSurrogate())
        --n;
    return text.left(n).toUtf8().toStdString();
}

std::size_t bound(qsizetype n)
{
    return static_cast<std::size_t>(std::max<qsizetype>(n, 0));
}

} // namespace

QString oneLine(QStringView text)
{
    return toQString(shown::oneLine(utf8Left(text, text.size())));
}

QString outsideLine(QStringView text)
{
    return toQString(shown::outsideLine(utf8Left(text, text.size())));
}

QString elided(QStringView text, qsizetype maxChars)
{
    // Two characters past the bound tell whether it is cut, even when the
    // first of them is half a pair that utf8Left leaves off.
    return toQString(shown::elided(utf8Left(text, maxChars + 2), bound(maxChars)));
}

QString boundedLines(QStringView text, qsizetype maxLineChars, qsizetype maxChars)
{
    const std::size_t maxUnits = bound(maxChars);
    const auto read = static_cast<qsizetype>(
        std::min<std::size_t>(shown::ReadFactor * maxUnits, static_cast<std::size_t>(text.size())));
    return toQString(shown::boundedLines(utf8Left(text, read), bound(maxLineChars), maxUnits));
}

} // namespace tevrin
