#include "base/shown_text.h"

#include <algorithm>

namespace tevrin {

namespace {

constexpr char16_t Ellipsis = u'\u2026';

// The longest prefix of text no longer than n that ends on a whole character.
qsizetype wholeCharacters(QStringView text, qsizetype n)
{
    if (n <= 0)
        return 0;
    if (n >= text.size())
        return text.size();
    return text[n - 1].isHighSurrogate() ? n - 1 : n;
}

char16_t shownAs(char16_t c)
{
    if (c < 0x20)
        return c == u'\t' ? c : static_cast<char16_t>(0x2400 + c);
    if (c == 0x7F)
        return u'\u2421';
    if ((c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1)
        return u'\uFFFD';
    return c;
}

} // namespace

QString oneLine(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (const QChar c : text)
        *dst++ = shownAs(c.unicode());
    return out;
}

QString elided(QStringView text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text.toString();
    QString out = text.left(wholeCharacters(text, maxChars - 1)).toString();
    out += QChar(Ellipsis);
    return out;
}

QStringView LineReader::next()
{
    const auto following = [this](char16_t c, qsizetype from) {
        const qsizetype at = text_.indexOf(QChar(c), from);
        return at < 0 ? text_.size() : at;
    };
    if (nextLf_ < pos_)
        nextLf_ = following(u'\n', pos_);
    if (nextCr_ < pos_)
        nextCr_ = following(u'\r', pos_);
    const qsizetype end = std::min(nextLf_, nextCr_);
    qsizetype after = end;
    if (after < text_.size())
        after += text_.mid(after).startsWith(u"\r\n") ? 2 : 1;
    const QStringView line = text_.mid(pos_, end - pos_);
    lineEnd_ = text_.mid(end, after - end);
    // Only a line end at the very end leaves an empty last line to come.
    pendingEmpty_ = after == text_.size() && !lineEnd_.isEmpty();
    pos_ = after;
    return line;
}

QString boundedLines(QStringView text, qsizetype maxLineChars, qsizetype maxChars)
{
    // Lines are looked for only this far, so that the cost stays the same
    // for a text of a few long lines, however long they are.
    text = text.left(ReadFactor * std::max<qsizetype>(maxChars, 0));
    QString out;
    out.reserve(std::min(text.size(), maxChars));
    LineReader lines(text);
    while (!lines.atEnd() && out.size() < maxChars) {
        out += elided(lines.next(), maxLineChars);
        out += lines.lineEnd();
    }
    out.truncate(wholeCharacters(out, maxChars));
    return out;
}

} // namespace tevrin
