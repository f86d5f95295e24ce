// The "%f" figures in the locales the program is seen in, the separator
// read from QLocale as the program reads it.
#include "core/base/format.h"
#include "qt/qt_locale_formats.h"

#include <QLocale>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace tevrin {
namespace {

struct LocaleCase {
    std::int64_t numerator;
    std::int64_t denominator;
    const char* locale;
    const char* expected;
};

class FormatFLocaleTable : public testing::TestWithParam<LocaleCase> {};

TEST_P(FormatFLocaleTable, TheLocalesDecimalSeparator)
{
    const LocaleCase& c = GetParam();
    const QtLocaleFormats formats(QLocale(QString::fromLatin1(c.locale)));
    EXPECT_EQ(formatF(c.numerator, c.denominator, formats.decimalSeparator()), c.expected)
        << c.numerator << " / " << c.denominator << " in " << c.locale;
}

INSTANTIATE_TEST_SUITE_P(Locales, FormatFLocaleTable,
                         testing::Values(LocaleCase{128, 1024, "de_DE", "0,13"},
                                         LocaleCase{-128, 1024, "de_DE", "-0,13"},
                                         LocaleCase{1234567, 1, "de_DE", "1234567,00"},
                                         LocaleCase{1234567, 1, "en_US", "1234567.00"},
                                         LocaleCase{80, 300, "fr_FR", "0,27"},
                                         LocaleCase{80, 300, "ja_JP", "0.27"},
                                         LocaleCase{128, 1024, "C", "0.13"}));

} // namespace
} // namespace tevrin
