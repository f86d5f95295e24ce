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

// text with each of its lines (ended by LF, CR or CR LF, which are kept) cut
// as by Elided to maxLineChars, and in all no longer than maxChars: what comes
// past that is left off without a mark. Only the first ReadFactor * maxChars
// characters of text are read.
constexpr qsizetype ReadFactor = 4;
QString boundedLines(QStringView text, qsizetype maxLineChars, qsizetype maxChars);

} // namespace tevrin
