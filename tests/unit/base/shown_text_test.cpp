/*
 * Checks three functions that prepare text for display: oneLine replaces breaks and control
 * characters by visible symbols, elided cuts a text to a limit, and boundedLines cuts each line as
 * well as the whole. Each has its own table and fixture, and the first two share a row type.
 * Limits are counted in UTF-16 units, so several rows put a surrogate pair at or near a cut.
 */
#include "base/shown_text.h"

#include <gtest/gtest.h>
#include <string>

namespace tevrin {
namespace {

struct TextCase {
    const char* name;
    QString text;
    // Used by the elided rows only; the oneLine rows put 0 here and their test does not read it.
    qsizetype limit;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TextCase.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

const QString Ellipsis(QChar(u'\u2026'));
// U+1F600, two UTF-16 units.
const QString Face = QString::fromUtf16(u"\U0001F600");

class OneLineTable : public testing::TestWithParam<TextCase> {};

TEST_P(OneLineTable, ShowsBreaksAndControlsAsSymbols)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(oneLine(c.text).toStdString(), c.expected.toStdString());
}

// C0 controls map to U+2400 plus their code, so CR (0x0D) becomes U+240D; tab is exempt and DEL
// becomes U+2421. The row starting with NUL passes its length, 6, because fromUtf16 would
// otherwise stop at once.
INSTANTIATE_TEST_SUITE_P(
    Texts, OneLineTable,
    testing::Values(
        TextCase{"plain_and_tab_kept", QStringLiteral(u"caf\u00E9\tok"), 0,
                 QStringLiteral(u"caf\u00E9\tok")},
        TextCase{"cr_lf", QStringLiteral("a\r\nb"), 0, QStringLiteral(u"a\u240D\u240Ab")},
        TextCase{"nul_esc_del", QString::fromUtf16(u"\0\x1B[0m\x7F", 6), 0,
                 QStringLiteral(u"\u2400\u241B[0m\u2421")},
        TextCase{"c1_and_unicode_breaks", QStringLiteral(u"\u0085\u009B\u2028\u2029\uFDD0\uFDD1"),
                 0, QStringLiteral(u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD")},
        TextCase{"pairs_and_neighbours_of_the_ranges",
                 QStringLiteral(u"\u001F \u00A0\u2027\u202A") + Face, 0,
                 QStringLiteral(u"\u241F \u00A0\u2027\u202A") + Face}),
    [](const auto& info) { return std::string(info.param.name); });

class ElidedTable : public testing::TestWithParam<TextCase> {};

TEST_P(ElidedTable, CutsLongTextsWithAnEllipsis)
{
    const TextCase& c = GetParam();
    const QString out = elided(c.text, c.limit);
    EXPECT_EQ(out.toStdString(), c.expected.toStdString());
    // The ellipsis counts towards the limit: "abcd" at 3 becomes two letters and the mark.
    EXPECT_LE(out.size(), c.limit);
}

// At limit 4 three units remain beside the ellipsis. "a" and the pair fill them exactly; after
// "ab" the third unit would be half a pair, so the result stops at "ab" and is one unit shorter
// than allowed.
INSTANTIATE_TEST_SUITE_P(
    Texts, ElidedTable,
    testing::Values(TextCase{"short_kept", QStringLiteral("abc"), 3, QStringLiteral("abc")},
                    TextCase{"one_over", QStringLiteral("abcd"), 3,
                             QStringLiteral("ab") + Ellipsis},
                    TextCase{"limit_one", QStringLiteral("abcd"), 1, Ellipsis},
                    TextCase{"pair_before_the_cut_kept", QStringLiteral("a") + Face + "bcd", 4,
                             QStringLiteral("a") + Face + Ellipsis},
                    TextCase{"pair_across_the_cut_left_whole", QStringLiteral("ab") + Face + "cd",
                             4, QStringLiteral("ab") + Ellipsis}),
    [](const auto& info) { return std::string(info.param.name); });

struct LinesCase {
    const char* name;
    QString text;
    // Counts a line's ellipsis but not its line end: "abcdef" followed by CR LF at 4 becomes
    // "abc", the mark and the whole CR LF.
    qsizetype maxLineChars;
    // Counts line ends too: "abc\ndef\nghi" at 6 keeps 3 + 1 + 2 units and gets no ellipsis.
    qsizetype maxChars;
    QString expected;
};

void PrintTo(const LinesCase& c, std::ostream* os)
{
    *os << c.name;
}

class BoundedLinesTable : public testing::TestWithParam<LinesCase> {};

TEST_P(BoundedLinesTable, CutsEachLineAndTheWhole)
{
    const LinesCase& c = GetParam();
    const QString out = boundedLines(c.text, c.maxLineChars, c.maxChars);
    EXPECT_EQ(out.toStdString(), c.expected.toStdString());
    EXPECT_LE(out.size(), c.maxChars);
}

// In the last row, 3 units, ReadFactor * 10 - 4 and the line end make exactly ReadFactor * 10, so
// that line end is still read and kept. The output has 8 of 10 units by then, so "end" is missing
// because of the reading bound and not the size limit.
INSTANTIATE_TEST_SUITE_P(
    Texts, BoundedLinesTable,
    testing::Values(
        LinesCase{"every_kind_of_line_end_kept", QStringLiteral("ab\r\ncd\ref\ngh"), 4, 100,
                  QStringLiteral("ab\r\ncd\ref\ngh")},
        LinesCase{"each_long_line_cut", QStringLiteral("abcdef\r\nxy\rlmnopq\nuvwxyz"), 4, 100,
                  QStringLiteral("abc") + Ellipsis + "\r\nxy\rlmn" + Ellipsis + "\nuvw" + Ellipsis},
        LinesCase{"lf_cr_is_two_line_ends", QStringLiteral("abcdef\n\rabcdef"), 4, 100,
                  QStringLiteral("abc") + Ellipsis + "\n\rabc" + Ellipsis},
        LinesCase{"whole_cut_without_mark", QStringLiteral("abc\ndef\nghi"), 10, 6,
                  QStringLiteral("abc\nde")},
        LinesCase{"whole_cut_keeps_pairs", QStringLiteral("ab") + Face + "cd", 10, 3,
                  QStringLiteral("ab")},
        LinesCase{"empty_lines", QStringLiteral("\n\n\r\n"), 1, 10, QStringLiteral("\n\n\r\n")},
        LinesCase{"empty", QString(), 4, 10, QString()},
        // Read no further than ReadFactor * maxChars: the line that reaches
        // past that ends the text.
        LinesCase{"lines_past_the_reading_left_off",
                  QStringLiteral("ab\n") + QString(ReadFactor * 10, QLatin1Char('x')) + "\nend", 4,
                  10, QStringLiteral("ab\nxxx") + Ellipsis},
        LinesCase{"line_ending_where_the_reading_ends",
                  QStringLiteral("ab\n") + QString(ReadFactor * 10 - 4, QLatin1Char('x')) + "\nend",
                  4, 10, QStringLiteral("ab\nxxx") + Ellipsis + "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tevrin
