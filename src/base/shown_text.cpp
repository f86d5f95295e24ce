#include "base/shown_text.h"

#include <algorithm>
#include <iterator>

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

// Characters that change no glyph of their own but the order or the look of
// those around them: written as their code. ZWJ in an emoji sequence and a
// leading byte-order mark are meant, but from outside they are not told
// apart from the same character put there to mislead.
bool shownByCode(char16_t c)
{
    return c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           c == 0x2060 || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

void appendShown(QString& out, char16_t c)
{
    if (!shownByCode(c)) {
        out += QChar(shownAs(c));
        return;
    }
    static constexpr char16_t Hex[] = u"0123456789ABCDEF";
    const char16_t code[] = {
        u'<', u'U', u'+', Hex[c >> 12], Hex[c >> 8 & 15], Hex[c >> 4 & 15], Hex[c & 15], u'>'};
    out.append(reinterpret_cast<const QChar*>(code), std::size(code));
}

// Appends line as by outsideLine, cut as by elided to maxChars (at least 1),
// never inside a code or a surrogate pair. Reads no further than the cut.
void appendOutsideLineElided(QString& out, QStringView line, qsizetype maxChars)
{
    // Unless a code comes before the cut, each character shows as one and
    // the cut falls where elided puts it.
    const bool cut = line.size() > maxChars;
    const QStringView kept = cut ? line.left(wholeCharacters(line, maxChars - 1)) : line;
    // Most lines are printable ASCII, copied as they are: a loop that needs
    // no branch per character.
    bool printable = true;
    for (const QChar c : kept)
        printable &= static_cast<char16_t>(c.unicode() - 0x20) < 0x5F;
    if (printable) {
        out += kept;
        if (cut)
            out += QChar(Ellipsis);
        return;
    }
    const qsizetype start = out.size();
    out.resize(start + kept.size());
    char16_t* dst = reinterpret_cast<char16_t*>(out.data()) + start;
    bool coded = false;
    for (const QChar c : kept) {
        coded |= shownByCode(c.unicode());
        *dst++ = shownAs(c.unicode());
    }
    if (!coded) {
        if (cut)
            out += QChar(Ellipsis);
        return;
    }
    out.truncate(start);
    // The longest whole beginning of the line's text that leaves room for the ellipsis.
    qsizetype fits = start;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const bool insidePair = i > 0 && line[i].isLowSurrogate() && line[i - 1].isHighSurrogate();
        if (!insidePair && out.size() - start < maxChars)
            fits = out.size();
        appendShown(out, line[i].unicode());
        if (out.size() - start > maxChars) {
            out.truncate(fits);
            out += QChar(Ellipsis);
            return;
        }
    }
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

QString outsideLine(QStringView text)
{
    const auto coded =
        std::find_if(text.begin(), text.end(), [](QChar c) { return shownByCode(c.unicode()); });
    if (coded == text.end())
        return oneLine(text);
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text)
        appendShown(out, c.unicode());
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
        appendOutsideLineElided(out, lines.next(), maxLineChars);
        out += lines.lineEnd();
    }
    out.truncate(wholeCharacters(out, maxChars));
    return out;
}

} // namespace tevrin
