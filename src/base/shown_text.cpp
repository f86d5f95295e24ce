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

QString OneLine(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    for (const QChar c : text)
        *dst++ = shownAs(c.unicode());
    return out;
}

QString Elided(QStringView text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text.toString();
    QString out = text.left(wholeCharacters(text, maxChars - 1)).toString();
    out += QChar(Ellipsis);
    return out;
}

QString BoundedLines(QStringView text, qsizetype maxLineChars, qsizetype maxChars)
{
    QString out;
    out.reserve(std::min(text.size(), maxChars));
    // The next LF and CR at or after pos, each searched again only once
    // passed, so that a text of one kind of line end is read once.
    qsizetype nextLf = -1;
    qsizetype nextCr = -1;
    const auto following = [text](char16_t c, qsizetype from) {
        const qsizetype at = text.indexOf(QChar(c), from);
        return at < 0 ? text.size() : at;
    };
    qsizetype pos = 0;
    while (pos < text.size() && out.size() < maxChars) {
        if (nextLf < pos)
            nextLf = following(u'\n', pos);
        if (nextCr < pos)
            nextCr = following(u'\r', pos);
        const qsizetype end = std::min(nextLf, nextCr);
        qsizetype next = end;
        if (next < text.size())
            next += text.mid(next).startsWith(u"\r\n") ? 2 : 1;
        out += Elided(text.mid(pos, end - pos), maxLineChars);
        out += text.mid(end, next - end);
        pos = next;
    }
    out.truncate(wholeCharacters(out, maxChars));
    return out;
}

} // namespace tevrin
