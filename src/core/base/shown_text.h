#pragma once

// Texts on their way into a text control or a terminal, UTF-8. A text
// control lays out a line without break points in time that grows with the
// square of its length, so whatever comes from outside is bounded before it
// is shown. Lengths and bounds count UTF-16 units, as the controls count
// characters: a character beyond U+FFFF counts two. A cut never splits a
// character.

#include <cstddef>
#include <string>
#include <string_view>

namespace tevrin::shown {

// The length of a text in UTF-16 units.
std::size_t units(std::string_view text);

// text as one line: every control character but TAB, and every character a
// text control starts a new line or paragraph at, becomes a visible symbol
// (C0 controls and DEL their control pictures, U+2400..U+2421; C1 controls,
// U+2028, U+2029 and Qt's frame marks U+FFFD). The length in units stays the
// same.
std::string oneLine(std::string_view text);

// A text from outside (a server's reply, a message that quotes one) as one
// line: as oneLine, and every character that turns the direction of the text
// around it or shows nothing at all is written as its code, "<U+202E>", so
// that it can neither reorder nor hide what is shown. These are the bidi
// controls U+202A..U+202E, U+2066..U+2069, U+200E, U+200F and U+061C, and
// U+200B..U+200D, U+2060 and U+FEFF. Each of those makes the text longer.
std::string outsideLine(std::string_view text);

// text, or when it is longer than maxUnits (at least 1), its first
// maxUnits - 1 units (fewer rather than split a character) and "…".
std::string elided(std::string_view text, std::size_t maxUnits);

// The lines of a text, ended by LF, CR or CR LF, read once from the start
// however the text ends its lines.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}
    bool atEnd() const { return pos_ >= text_.size() && !pendingEmpty_; }
    // The next line without its end, which lineEnd() then gives (empty for
    // the last line). A text that ends in a line end ends in an empty line.
    std::string_view next();
    std::string_view lineEnd() const { return lineEnd_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    // The next LF and CR at or after pos_, each searched again only once passed.
    std::size_t nextLf_ = 0;
    std::size_t nextCr_ = 0;
    bool searched_ = false;
    bool pendingEmpty_ = true;
    std::string_view lineEnd_;
};

// text from outside with each of its lines (ended by LF, CR or CR LF, which
// are kept) shown as by outsideLine and cut as by elided to maxLineUnits,
// never inside a code, and in all no longer than maxUnits: what comes past
// that is left off without a mark. Only the first ReadFactor * maxUnits
// units of text are read.
constexpr std::size_t ReadFactor = 4;
std::string boundedLines(std::string_view text, std::size_t maxLineUnits, std::size_t maxUnits);

// The longest beginning of text, in bytes, no longer than maxUnits units
// that ends on a whole character.
std::size_t prefixBytes(std::string_view text, std::size_t maxUnits);

} // namespace tevrin::shown
