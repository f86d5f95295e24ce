/*
 * Checks formatF, which prints the quotient of two 64-bit integers with two decimals, and formatD,
 * which prints one integer. Both run from tables, and the formatF fixture is instantiated twice,
 * for rounding and for separators. Many rows sit at the ends of the range, where negating a value
 * or multiplying it by 100 would overflow.
 */
#include "core/base/format.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace tevrin {
namespace {

using Int64 = std::int64_t;
constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();
// Its magnitude is one more than Int64Max, so its sign cannot be removed by negating it as an
// int64.
constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();

struct FixedCase {
    std::int64_t numerator;
    // Of either sign; no row has 0.
    std::int64_t denominator;
    // UTF-8, and possibly more than one byte, as in "\xd9\xab". The expected text for that row is
    // split after \xab because a hex escape takes in all hex digits that follow and would swallow
    // the 27.
    const char* separator;
    const char* expected;
};

class FormatFTable : public testing::TestWithParam<FixedCase> {};

TEST_P(FormatFTable, TwoDecimalsHalvesAwayFromZero)
{
    const FixedCase& c = GetParam();
    EXPECT_EQ(formatF(c.numerator, c.denominator, c.separator), c.expected)
        << c.numerator << " / " << c.denominator << " with '" << c.separator << "'";
}

// 128/1024 is 0.125, exactly half a hundredth over 0.12, and becomes 0.13; -128/1024 becomes
// -0.13. 1005/1000 gives 1.01, though the double nearest to 1.005 lies just below it and would
// round down. Int64Max/1024 is a hair under 9007199254740992, so the rounding carries through both
// decimals into the whole part. Int64Max / 200 is cut to an integer, which puts it just under half
// a hundredth of Int64Max, and one more puts it just over: 0.00 and 0.01.
INSTANTIATE_TEST_SUITE_P(
    Rounding, FormatFTable,
    testing::Values(FixedCase{0, 1, ".", "0.00"}, FixedCase{128, 1024, ".", "0.13"},
                    FixedCase{-128, 1024, ".", "-0.13"}, FixedCase{512, 1024, ".", "0.50"},
                    FixedCase{80, 300, ".", "0.27"}, FixedCase{1, 3, ".", "0.33"},
                    FixedCase{2, 3, ".", "0.67"}, FixedCase{-2, 3, ".", "-0.67"},
                    // Exactly half a hundredth goes up; just below stays.
                    FixedCase{5, 1000, ".", "0.01"}, FixedCase{-5, 1000, ".", "-0.01"},
                    FixedCase{4999, 1000000, ".", "0.00"}, FixedCase{15, 1000, ".", "0.02"},
                    FixedCase{25, 1000, ".", "0.03"}, FixedCase{995, 1000, ".", "1.00"},
                    FixedCase{-995, 1000, ".", "-1.00"}, FixedCase{1005, 1000, ".", "1.01"},
                    // A negative value too small to show prints without a sign.
                    FixedCase{-4, 1000, ".", "0.00"},
                    // The sign of the denominator counts too.
                    FixedCase{1, -8, ".", "-0.13"}, FixedCase{-1, -8, ".", "0.13"},
                    FixedCase{Int64Max, 1, ".", "9223372036854775807.00"},
                    FixedCase{Int64Min, 1, ".", "-9223372036854775808.00"},
                    FixedCase{Int64Min, -1, ".", "9223372036854775808.00"},
                    FixedCase{Int64Max, Int64Max, ".", "1.00"}, FixedCase{1, Int64Max, ".", "0.00"},
                    FixedCase{Int64Max, 1024, ".", "9007199254740992.00"},
                    // Denominators too large to take the remainder times 100.
                    FixedCase{Int64Max / 2, Int64Max, ".", "0.50"},
                    FixedCase{Int64Max / 200, Int64Max, ".", "0.00"},
                    FixedCase{Int64Max / 200 + 1, Int64Max, ".", "0.01"},
                    FixedCase{Int64Max - 1, Int64Max, ".", "1.00"},
                    FixedCase{Int64Min, Int64Max, ".", "-1.00"},
                    FixedCase{-(Int64Max / 200 + 1), Int64Min, ".", "0.01"},
                    // Exact quotients there, halves of a hundredth among them.
                    FixedCase{Int64{1} << 61, Int64{1} << 62, ".", "0.50"},
                    FixedCase{(Int64{1} << 62) + (Int64{1} << 60), Int64{1} << 62, ".", "1.25"},
                    FixedCase{Int64{1} << 55, 200 * (Int64{1} << 55), ".", "0.01"},
                    FixedCase{-(Int64{1} << 55), 200 * (Int64{1} << 55), ".", "-0.01"}));

// The separator as a locale gives it, whatever its length; none at all
// falls back to ".". The locales' own separators are tested beside QLocale.
INSTANTIATE_TEST_SUITE_P(Separators, FormatFTable,
                         testing::Values(FixedCase{128, 1024, ",", "0,13"},
                                         FixedCase{-128, 1024, ",", "-0,13"},
                                         FixedCase{80, 300, "\xd9\xab",
                                                   "0\xd9\xab"
                                                   "27"},
                                         FixedCase{80, 300, "", "0.27"}));

struct IntegerCase {
    std::int64_t value;
    const char* expected;
};

class FormatDTable : public testing::TestWithParam<IntegerCase> {};

TEST_P(FormatDTable, PlainDecimal)
{
    EXPECT_EQ(formatD(GetParam().value), GetParam().expected);
}

// 1234567 shows that digits are not grouped. Int64Min needs a digit string that no positive int64
// has, ending in 808 where Int64Max ends in 807.
INSTANTIATE_TEST_SUITE_P(Table, FormatDTable,
                         testing::Values(IntegerCase{0, "0"}, IntegerCase{7, "7"},
                                         IntegerCase{-80, "-80"}, IntegerCase{1234567, "1234567"},
                                         IntegerCase{Int64Max, "9223372036854775807"},
                                         IntegerCase{Int64Min, "-9223372036854775808"}));

} // namespace
} // namespace tevrin
