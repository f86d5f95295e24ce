/*
 * Checks four functions that make a QString fit to show: oneLine, outsideLine, elided and
 * boundedLines. For each there is a parameterised fixture, a table of named rows and one test body
 * that calls the function and compares the results as UTF-8. Sizes and limits count UTF-16 units,
 * which is why several rows put a surrogate pair or an expanded code right at a cut. The two
 * functions that cut are also held to their limit, whatever the row expects.
 */
#include "qt/shown_text.h"

#include <gtest/gtest.h>
#include <string>

namespace tevrin {
namespace {

// Shared by the first three tables. Only the elided table reads limit; the other two pass 0.
struct TextCase {
    const char* name;
    QString text;
    // In UTF-16 units, as QString::size() counts, so Face takes two.
    qsizetype limit;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup when it names a failing parameter; without it
// the row would be printed as the raw bytes of the struct.
void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

// A single UTF-16 unit, so it costs exactly one of a limit.
const QString Ellipsis(QChar(u'\u2026'));
// U+1F600, two UTF-16 units.
const QString Face = QString::fromUtf16(u"\U0001F600");

// A literal with zero characters in it, all of it.
template <std::size_t N> QString whole(const char16_t (&text)[N])
{
    // N includes the literal's closing zero, which N - 1 drops while the zeros inside stay:
    // u"a\0b" has N = 4 and gives three characters. Without a length, fromUtf16 would stop at the
    // first zero.
    return QString::fromUtf16(text, N - 1);
}

// Each table needs a fixture type of its own, because an instantiation runs its rows through every
// TEST_P of the fixture it names.
class OneLineTable : public testing::TestWithParam<TextCase> {};

TEST_P(OneLineTable, ShowsBreaksAndControlsAsSymbols)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(oneLine(c.text).toStdString(), c.expected.toStdString());
}

// A control below U+0020 moves up by 0x2400, so CR, 0x0D, shows as U+240D and ESC, 0x1B, as
// U+241B; tab stays as it is. DEL has its symbol at U+2421, outside that rule. The C1 controls,
// the two Unicode breaks and the noncharacters in the table become U+FFFD. The row that starts
// with a zero has to state its length, 6, or the text would come out empty.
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

// Each character that turns or hides the text after it, then a neighbour of
// each range that is an ordinary character and stays.
const QString Turning = QStringLiteral(u"\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069"
                                       u"\u200E\u200F\u061C\u200B\u200C\u200D\u2060\uFEFF");
// Seventeen codes in the order of Turning, so a character added there needs its code here at the
// same place. U+061C keeps its leading zero, which makes each code eight units long.
const QString TurningShown = QStringLiteral("<U+202A><U+202B><U+202C><U+202D><U+202E><U+2066>"
                                            "<U+2067><U+2068><U+2069><U+200E><U+200F><U+061C>"
                                            "<U+200B><U+200C><U+200D><U+2060><U+FEFF>");
// U+1F468 U+1F469 U+1F467: an emoji sequence of three joined by ZWJ.
const QString Family = QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467");

class OutsideLineTable : public testing::TestWithParam<TextCase> {};

TEST_P(OutsideLineTable, ShowsWhatTurnsOrHidesTextAsItsCode)
{
    const TextCase& c = GetParam();
    EXPECT_EQ(outsideLine(c.text).toStdString(), c.expected.toStdString());
}

// Controls keep the symbols they have in oneLine, and only what turns or hides text gets a code.
// In the row of neighbours, remove() takes both U+2029 out before the call, and the closing U+FEFF
// is the one character that changes. Family grows from 8 units to 22: three pairs stay at 6, and
// two joiners become 8 each.
INSTANTIATE_TEST_SUITE_P(
    Texts, OutsideLineTable,
    testing::Values(
        TextCase{"reason_that_would_read_backwards", QStringLiteral(u"500 Bad \u202Egnp.exe"), 0,
                 QStringLiteral("500 Bad <U+202E>gnp.exe")},
        TextCase{"every_one_listed", Turning, 0, TurningShown},
        TextCase{"neighbours_of_the_ranges_kept",
                 QStringLiteral(u"\u061B\u061D\u200A\u2010\u2029\u2029\u202F\u205F\u2061"
                                u"\u2065\u206A\uFEFE\uFEFF")
                     .remove(QChar(u'\u2029')),
                 0,
                 QStringLiteral(u"\u061B\u061D\u200A\u2010\u202F\u205F\u2061\u2065\u206A"
                                u"\uFEFE<U+FEFF>")},
        TextCase{"controls_as_in_one_line", whole(u"a\0b\r\n\x1B\u2028\u202Ec\t"), 0,
                 QStringLiteral(u"a\u2400b\u240D\u240A\u241B\uFFFD<U+202E>c\t")},
        TextCase{"joined_emoji_show_their_joiners", Family, 0,
                 QString::fromUtf16(u"\U0001F468<U+200D>\U0001F469<U+200D>\U0001F467")},
        TextCase{"nothing_to_show", QStringLiteral(u"caf\u00E9 ") + Face, 0,
                 QStringLiteral(u"caf\u00E9 ") + Face}),
    [](const auto& info) { return std::string(info.param.name); });

class ElidedTable : public testing::TestWithParam<TextCase> {};

TEST_P(ElidedTable, CutsLongTextsWithAnEllipsis)
{
    const TextCase& c = GetParam();
    const QString out = elided(c.text, c.limit);
    EXPECT_EQ(out.toStdString(), c.expected.toStdString());
    // The ellipsis counts towards the limit. This also catches a row whose own expected text is
    // too long.
    EXPECT_LE(out.size(), c.limit);
}

// A cut keeps at most limit - 1 units and adds the mark. At limit 4, "a", Face, "b" is cut right
// after the pair, which stays. For "ab", Face, "c" three units would end between the halves, so
// the pair goes whole and the result is only three units long.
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
    // Bounds each line as shown, with its ellipsis but without its line end: "abcdef\r\n" at 4
    // gives "abc", the mark and then both characters of the end.
    qsizetype maxLineChars;
    // Bounds the whole result, line ends included, and also sets how much input is read:
    // ReadFactor times as many units.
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

// Codes count at their full length. "ab", U+202E, "cde" takes 13 units, so a bound of 12 leaves 11
// and the mark; "ab", U+202E, "cd" at 9 has 8 units for text, too few for "ab" and a code, so the
// cut falls before the code. ReadFactor * 10 - 4 letters x, with "ab\n" before and "\n" after,
// fill the reading exactly, so that line end is kept. In the last row the pair's first half would
// be the last unit read.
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
        // The page view shows controls and codes as the log's lines do, and
        // counts them in its bounds.
        LinesCase{"controls_and_codes_in_their_lines",
                  whole(u"X-A: a\0b\u200B\r\n\r\n\u202Egnp.exe\x07"), 100, 100,
                  QStringLiteral(u"X-A: a\u2400b<U+200B>\r\n\r\n<U+202E>gnp.exe\u2407")},
        LinesCase{"controls_before_the_cut", QStringLiteral(u"a\x01\u00E9cdef\n\x7F"), 4, 100,
                  QStringLiteral(u"a\u2401\u00E9\u2026\n\u2421")},
        LinesCase{"line_cut_after_its_codes", QStringLiteral(u"ab\u202Ecde\nef"), 12, 100,
                  QStringLiteral("ab<U+202E>c") + Ellipsis + "\nef"},
        LinesCase{"line_cut_never_inside_a_code", QStringLiteral(u"ab\u202Ecd\nef"), 9, 100,
                  QStringLiteral("ab") + Ellipsis + "\nef"},
        LinesCase{"line_of_codes_that_just_fits", QStringLiteral(u"\u202E\u202E"), 16, 100,
                  QStringLiteral("<U+202E><U+202E>")},
        LinesCase{"line_of_codes_one_over", QStringLiteral(u"\u202E\u202Ex"), 16, 100,
                  QStringLiteral("<U+202E>") + Ellipsis},
        LinesCase{"pair_after_a_code_left_whole", QStringLiteral(u"\u202E") + Face + "x", 10, 100,
                  QStringLiteral("<U+202E>") + Ellipsis},
        LinesCase{"empty", QString(), 4, 10, QString()},
        // Read no further than ReadFactor * maxChars: the line that reaches
        // past that ends the text.
        LinesCase{"lines_past_the_reading_left_off",
                  QStringLiteral("ab\n") + QString(ReadFactor * 10, QLatin1Char('x')) + "\nend", 4,
                  10, QStringLiteral("ab\nxxx") + Ellipsis},
        LinesCase{"line_ending_where_the_reading_ends",
                  QStringLiteral("ab\n") + QString(ReadFactor * 10 - 4, QLatin1Char('x')) + "\nend",
                  4, 10, QStringLiteral("ab\nxxx") + Ellipsis + "\n"},
        // Where the reading ends inside a pair, the pair is left off whole.
        LinesCase{"reading_ends_inside_a_pair",
                  QString(ReadFactor * 10 - 3, QLatin1Char('x')) + "\ny" + Face + "z", 2, 10,
                  QStringLiteral("x") + Ellipsis + "\ny"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tevrin
