/*
 * Checks how 64-bit integers become text: formatF() prints a quotient with two decimals in a given
 * locale, and formatD() prints a single value in plain digits. Both are driven by tables, with
 * each row handed to the one test body of its fixture. The rows lean on exact halves, signs and
 * the ends of the integer range, where going through a double or negating a value would give a
 * wrong digit or overflow.
 */
#include "base/format.h"

#include <QLocale>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace tevrin {
namespace {

constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();

struct FixedCase {
    std::int64_t numerator;
    std::int64_t denominator;
    const char* locale;
    const char* expected;
};

class FormatFTable : public testing::TestWithParam<FixedCase> {};

TEST_P(FormatFTable, TwoDecimalsHalvesAwayFromZero)
{
    // The row names its locale, so the result does not depend on the machine's own settings.
    const FixedCase& c = GetParam();
    const QLocale locale(QString::fromLatin1(c.locale));
    EXPECT_EQ(formatF(c.numerator, c.denominator, locale).toStdString(), c.expected)
        << c.numerator << " / " << c.denominator << " in " << c.locale;
}

// 128 / 1024 is 0.125, an exact half, and goes to 0.13. 1005 / 1000 must give 1.01, though the
// nearest double to 1.005 lies just below it and would print as 1.00. Int64Min / -1 is one more
// than Int64Max, so a signed 64-bit division cannot hold it. Int64Max / 1024 is just under
// 9007199254740992, and rounding its decimals carries into the whole part.
INSTANTIATE_TEST_SUITE_P(
    Rounding, FormatFTable,
    testing::Values(FixedCase{0, 1, "C", "0.00"}, FixedCase{128, 1024, "C", "0.13"},
                    FixedCase{-128, 1024, "C", "-0.13"}, FixedCase{512, 1024, "C", "0.50"},
                    FixedCase{80, 300, "C", "0.27"}, FixedCase{1, 3, "C", "0.33"},
                    FixedCase{2, 3, "C", "0.67"}, FixedCase{-2, 3, "C", "-0.67"},
                    // Exactly half a hundredth goes up; just below stays.
                    FixedCase{5, 1000, "C", "0.01"}, FixedCase{-5, 1000, "C", "-0.01"},
                    FixedCase{4999, 1000000, "C", "0.00"}, FixedCase{15, 1000, "C", "0.02"},
                    FixedCase{25, 1000, "C", "0.03"}, FixedCase{995, 1000, "C", "1.00"},
                    FixedCase{-995, 1000, "C", "-1.00"}, FixedCase{1005, 1000, "C", "1.01"},
                    // A negative value too small to show prints without a sign.
                    FixedCase{-4, 1000, "C", "0.00"},
                    // The sign of the denominator counts too.
                    FixedCase{1, -8, "C", "-0.13"}, FixedCase{-1, -8, "C", "0.13"},
                    FixedCase{Int64Max, 1, "C", "9223372036854775807.00"},
                    FixedCase{Int64Min, 1, "C", "-9223372036854775808.00"},
                    FixedCase{Int64Min, -1, "C", "9223372036854775808.00"},
                    FixedCase{Int64Max, Int64Max, "C", "1.00"}, FixedCase{1, Int64Max, "C", "0.00"},
                    FixedCase{Int64Max, 1024, "C", "9007199254740992.00"}));

// The locale changes only the decimal sign: 1234567 stays free of group separators even in de_DE
// and en_US, which normally use them.
INSTANTIATE_TEST_SUITE_P(Locales, FormatFTable,
                         testing::Values(FixedCase{128, 1024, "de_DE", "0,13"},
                                         FixedCase{-128, 1024, "de_DE", "-0,13"},
                                         FixedCase{1234567, 1, "de_DE", "1234567,00"},
                                         FixedCase{1234567, 1, "en_US", "1234567.00"},
                                         FixedCase{80, 300, "fr_FR", "0,27"},
                                         FixedCase{80, 300, "ja_JP", "0.27"}));

struct IntegerCase {
    std::int64_t value;
    const char* expected;
};

class FormatDTable : public testing::TestWithParam<IntegerCase> {};

TEST_P(FormatDTable, PlainDecimal)
{
    EXPECT_EQ(formatD(GetParam().value).toStdString(), GetParam().expected);
}

// The size of Int64Min does not fit in an int64, so printing it by negating first and adding a
// minus sign would overflow.
INSTANTIATE_TEST_SUITE_P(Table, FormatDTable,
                         testing::Values(IntegerCase{0, "0"}, IntegerCase{7, "7"},
                                         IntegerCase{-80, "-80"}, IntegerCase{1234567, "1234567"},
                                         IntegerCase{Int64Max, "9223372036854775807"},
                                         IntegerCase{Int64Min, "-9223372036854775808"}));

} // namespace
} // namespace tevrin
