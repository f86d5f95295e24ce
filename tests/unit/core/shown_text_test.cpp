// Shown texts in UTF-8, bounded in UTF-16 units as the text controls count:
// a character beyond U+FFFF (four bytes) counts two, one of the BMP (one to
// three bytes) one, and no cut falls inside a character's bytes.
#include "core/base/shown_text.h"

#include <gtest/gtest.h>
#include <string>

namespace tevrin::shown {
namespace {

const std::string Face = "\U0001F600"; // two units, four bytes
const std::string Han = "\u4E2D";      // one unit, three bytes
const std::string Ellipsis = "\u2026";

TEST(ShownUnits, CountsAsUtf16Does)
{
    EXPECT_EQ(units(""), 0U);
    EXPECT_EQ(units("abc"), 3U);
    EXPECT_EQ(units("caf\u00E9"), 4U);
    EXPECT_EQ(units(Han + Face + "x"), 4U);
}

struct ElideCase {
    const char* name;
    std::string text;
    std::size_t limit;
    std::string expected;
};

TEST(ShownElided, CutsAtUnitsNeverInsideACharacter)
{
    for (const ElideCase& c : {
             ElideCase{"three_byte_characters_count_one", Han + Han + Han, 3, Han + Han + Han},
             ElideCase{"one_over", Han + Han + Han + Han, 3, Han + Han + Ellipsis},
             ElideCase{"pair_before_the_cut_kept", "a" + Face + "bcd", 4, "a" + Face + Ellipsis},
             ElideCase{"pair_across_the_cut_left_whole", "ab" + Face + "cd", 4, "ab" + Ellipsis},
             ElideCase{"pair_that_just_fits", "ab" + Face, 4, "ab" + Face},
         }) {
        SCOPED_TRACE(c.name);
        const std::string out = elided(c.text, c.limit);
        EXPECT_EQ(out, c.expected);
        EXPECT_LE(units(out), c.limit);
    }
}

TEST(ShownLines, SymbolsAndCodesKeepTheirUnits)
{
    // A control shows as one three-byte symbol; a code as eight ASCII units.
    EXPECT_EQ(oneLine("a\nb\x7F\xC2\x85"), "a\u240Ab\u2421\uFFFD");
    EXPECT_EQ(outsideLine("a\u202E" + Face), "a<U+202E>" + Face);
    EXPECT_EQ(boundedLines(Han + "\u202E" + Face + "\n" + Face + Face + "x", 10, 100),
              Han + "<U+202E>" + Ellipsis + "\n" + Face + Face + "x");
}

TEST(ShownLines, TheWholeBoundCountsUnits)
{
    // Ten units: five pairs fit, and the sixth is left off whole.
    std::string six;
    for (int i = 0; i < 6; ++i)
        six += Face;
    EXPECT_EQ(boundedLines(six, 100, 11), six.substr(0, 5 * Face.size()));
    EXPECT_EQ(boundedLines(Han + Han + "\r\n" + Han, 100, 4), Han + Han + "\r\n");
}

TEST(ShownLineReader, EveryLineEndAndTheEmptyLastLine)
{
    LineReader lines("a\r\nb\rc\n\rd\n");
    std::string seen;
    while (!lines.atEnd()) {
        seen += std::string(lines.next()) + "|";
        seen += lines.lineEnd() == "\r\n" ? "CRLF "
                : lines.lineEnd() == "\r" ? "CR "
                : lines.lineEnd() == "\n" ? "LF "
                                          : "end ";
    }
    EXPECT_EQ(seen, "a|CRLF b|CR c|LF |CR d|LF |end ");
}

} // namespace
} // namespace tevrin::shown
