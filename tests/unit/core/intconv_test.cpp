/*
 * Runs strToInt over a table of texts, each paired with the number it must give or with nullopt
 * when it must be refused. One parameterised body serves both kinds: a row with a number compares
 * the result, a row without one demands a ConvertError whose message quotes the text. The two
 * instantiations at the end only supply rows, so a new case is a new row and needs no new test
 * code.
 */
#include "core/base/errors.h"
#include "core/base/intconv.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>

namespace tevrin {
namespace {

struct ConversionCase {
    const char* text;                  // UTF-8
    std::optional<std::int32_t> value; // nullopt: not an integer
};

class StrToIntTable : public testing::TestWithParam<ConversionCase> {};

TEST_P(StrToIntTable, ConvertsOrNamesTheText)
{
    const ConversionCase& c = GetParam();
    const std::string_view text = c.text;
    // Asks whether the optional is set, not what it holds, so a row that expects 0 still takes
    // this branch.
    if (c.value) {
        EXPECT_EQ(strToInt(text), *c.value) << "text '" << c.text << "'";
        return;
    }
    try {
        const std::int32_t got = strToInt(text);
        // Reached when nothing was thrown. An exception of another type than ConvertError passes
        // the handler by and leaves the test body.
        ADD_FAILURE() << "text '" << c.text << "' gave " << got;
    } catch (const ConvertError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "'" + std::string(c.text) + "' is not a valid integer value");
    }
}

constexpr std::int32_t Max = 2147483647;
// Written as a subtraction because 2147483648 does not fit a 32-bit int: the minus sign is an
// operator applied to that literal, not part of it.
constexpr std::int32_t Min = -2147483647 - 1;

// Leading spaces, one sign and leading zeros are allowed. Both $ and 0x start a hexadecimal
// number, and the sign goes before them: "-$10" is -(1 * 16) = -16. The range applies to the
// signed result, so 80000000 in hexadecimal, which is 2147483648, is accepted with a minus and
// gives Min.
INSTANTIATE_TEST_SUITE_P(
    Accepted, StrToIntTable,
    testing::Values(ConversionCase{"0", 0}, ConversionCase{"42", 42}, ConversionCase{" 42", 42},
                    ConversionCase{"   42", 42}, ConversionCase{"+7", 7}, ConversionCase{"-7", -7},
                    ConversionCase{"-0", 0}, ConversionCase{"+0", 0}, ConversionCase{"007", 7},
                    ConversionCase{"00000000000000000000042", 42}, ConversionCase{"$1F", 31},
                    ConversionCase{"$1f", 31}, ConversionCase{"0x1f", 31},
                    ConversionCase{"0x1F", 31}, ConversionCase{"0x0", 0}, ConversionCase{"$0", 0},
                    ConversionCase{"-$10", -16}, ConversionCase{"+0x10", 16},
                    ConversionCase{" -0x10", -16}, ConversionCase{"0x0000000000000001", 1},
                    ConversionCase{"2147483647", Max}, ConversionCase{"-2147483648", Min},
                    ConversionCase{"$7FFFFFFF", Max}, ConversionCase{"-$80000000", Min},
                    ConversionCase{"-0x80000000", Min}));

// The bounds are tried one step too far: 2147483648 and $80000000 are Max + 1, -2147483649 and
// -$80000001 are Min - 1. 0xFFFFFFFF is refused, not read as -1. 0x100000000000000000 is 2^68, so
// a 64-bit sum that silently wrapped would give 0 and be caught here.
INSTANTIATE_TEST_SUITE_P(
    Refused, StrToIntTable,
    testing::Values(ConversionCase{"", std::nullopt}, ConversionCase{" ", std::nullopt},
                    ConversionCase{"12 ", std::nullopt}, ConversionCase{"1 2", std::nullopt},
                    ConversionCase{"0x", std::nullopt}, ConversionCase{"$", std::nullopt},
                    ConversionCase{"-0x", std::nullopt}, ConversionCase{"+$", std::nullopt},
                    ConversionCase{"+", std::nullopt}, ConversionCase{"-", std::nullopt},
                    ConversionCase{"+-1", std::nullopt}, ConversionCase{"--1", std::nullopt},
                    ConversionCase{"- 1", std::nullopt}, ConversionCase{"1e3", std::nullopt},
                    ConversionCase{"1.0", std::nullopt}, ConversionCase{"1,000", std::nullopt},
                    ConversionCase{"12a", std::nullopt}, ConversionCase{"abc", std::nullopt},
                    ConversionCase{"1F", std::nullopt}, ConversionCase{"x1F", std::nullopt},
                    ConversionCase{"0X1F", std::nullopt}, ConversionCase{"$$1", std::nullopt},
                    ConversionCase{"$0x1", std::nullopt}, ConversionCase{"0x-1", std::nullopt},
                    ConversionCase{"$-1", std::nullopt}, ConversionCase{"$1G", std::nullopt},
                    ConversionCase{"\t5", std::nullopt}, ConversionCase{"5\n", std::nullopt},
                    ConversionCase{"2147483648", std::nullopt},
                    ConversionCase{"-2147483649", std::nullopt},
                    ConversionCase{"$80000000", std::nullopt},
                    ConversionCase{"0xFFFFFFFF", std::nullopt},
                    ConversionCase{"-$80000001", std::nullopt},
                    ConversionCase{"99999999999999999999999", std::nullopt},
                    ConversionCase{"0x100000000000000000", std::nullopt},
                    // Digits of other scripts are no decimal digits here.
                    ConversionCase{"\xef\xbc\x91\xef\xbc\x92", std::nullopt}, // fullwidth 12
                    ConversionCase{"\xd9\xa3", std::nullopt},                 // Arabic-Indic 3
                    // The message quotes the text as it is, whatever it holds.
                    ConversionCase{"%1 '", std::nullopt}));

} // namespace
} // namespace tevrin
