#pragma once

#include <QString>
#include <QStringView>

namespace tevrin {

// Texts on their way into a text control or a terminal. A text control lays
// out a line without break points in time that grows with the square of its
// length, so whatever comes from outside is bounded before it is shown.

// text as one line: every control character but TAB, and every character a
// text control starts a new line or paragraph at, becomes a visible symbol
// (C0 controls and DEL their control pictures, U+2400..U+2421; C1 controls,
// U+2028, U+2029 and Qt's frame marks U+FFFD). The length stays the same.
QString oneLine(QStringView text);

// A text from outside (a server's reply, a message that quotes one) as one
// line: as oneLine, and every character that turns the direction of the text
// around it or shows nothing at all is written as its code, "<U+202E>", so
// that it can neither reorder nor hide what is shown. These are the bidi
// controls U+202A..U+202E, U+2066..U+2069, U+200E, U+200F and U+061C, and
// U+200B..U+200D, U+2060 and U+FEFF. Each of those makes the text longer.
QString outsideLine(QStringView text);

// text, or when it is longer than maxChars (at least 1), its first
// maxChars - 1 characters and "…". Never splits a surrogate pair.
QString elided(QStringView text, qsizetype maxChars);

// The lines of a text, ended by LF, CR or CR LF, read once from the start
// however the text ends its lines.
class LineReader {
public:
    explicit LineReader(QStringView text) : text_(text) {}
    bool atEnd() const { return pos_ >= text_.size() && !pendingEmpty_; }
    // The next line without its end, which lineEnd() then gives (empty for
    // the last line). A text that ends in a line end ends in an empty line.
    QStringView next();
    QStringView lineEnd() const { return lineEnd_; }

private:
    QStringView text_;
    qsizetype pos_ = 0;
    // The next LF and CR at or after pos_, each searched again only once passed.
    qsizetype nextLf_ = -1;
    qsizetype nextCr_ = -1;
    bool pendingEmpty_ = true;
    QStringView lineEnd_;
};

// text from outside with each of its lines (ended by LF, CR or CR LF, which
// are kept) shown as by outsideLine and cut as by elided to maxLineChars,
// never inside a code, and in all no longer than maxChars: what comes past
// that is left off without a mark. Only the first ReadFactor * maxChars
// characters of text are read.
constexpr qsizetype ReadFactor = 4;
QString boundedLines(QStringView text, qsizetype maxLineChars, qsizetype maxChars);

} // namespace tevrin
