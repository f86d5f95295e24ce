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
QString OneLine(QStringView text);

// text, or when it is longer than maxChars (at least 1), its first
// maxChars - 1 characters and "…". Never splits a surrogate pair.
QString Elided(QStringView text, qsizetype maxChars);

// text with each of its lines (ended by LF, CR or CR LF, which are kept) cut
// as by Elided to maxLineChars, and in all no longer than maxChars: what comes
// past that is left off without a mark.
QString BoundedLines(QStringView text, qsizetype maxLineChars, qsizetype maxChars);

} // namespace tevrin
