#include "core/base/utf8.h"
#include "qt/timestamp.h"

#include <QChar>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <string>

namespace tevrin {
namespace {

struct StampCase {
    const char* locale;
    QTime time;           // on 1 July 2003
    const char* expected; // UTF-8
};

class TimestampTable : public testing::TestWithParam<StampCase> {};

TEST_P(TimestampTable, LocaleDateThenTimeUnlessMidnight)
{
    const StampCase& c = GetParam();
    const QDateTime when(QDate(2003, 7, 1), c.time, QTimeZone::utc());
    const QLocale locale(QString::fromLatin1(c.locale));
    EXPECT_EQ(Timestamp(when, locale).toStdString(), c.expected)
        << c.locale << " " << c.time.toString(QStringLiteral("HH:mm:ss.zzz")).toStdString();
}

const QTime Afternoon(16, 23, 30);
const QTime Morning(4, 5, 6);
const QTime Midnight(0, 0, 0);
const QTime MidnightAndAHalf(0, 0, 0, 500); // fractions of a second do not count
const QTime JustAfterMidnight(0, 0, 1);
const QTime Noon(12, 0, 0);

INSTANTIATE_TEST_SUITE_P(
    Locales, TimestampTable,
    testing::Values(
        // No locale: the m/d/yy default, the 24-hour clock with leading zeros.
        StampCase{"C", Afternoon, "7/1/03 16:23:30"}, StampCase{"C", Morning, "7/1/03 04:05:06"},
        StampCase{"C", Midnight, "7/1/03"}, StampCase{"C", MidnightAndAHalf, "7/1/03"},
        StampCase{"C", JustAfterMidnight, "7/1/03 00:00:01"},
        // 12-hour clock, marker after the time, no leading zero.
        StampCase{"en_US", Afternoon, "7/1/03 4:23:30 PM"},
        StampCase{"en_US", Morning, "7/1/03 4:05:06 AM"},
        StampCase{"en_US", JustAfterMidnight, "7/1/03 12:00:01 AM"},
        StampCase{"en_US", Noon, "7/1/03 12:00:00 PM"}, StampCase{"en_US", Midnight, "7/1/03"},
        StampCase{"en_AU", Afternoon, "1/7/03 4:23:30 pm"},
        // 24-hour clocks with leading zeros.
        StampCase{"en_GB", Afternoon, "01/07/2003 16:23:30"},
        StampCase{"en_GB", Morning, "01/07/2003 04:05:06"},
        StampCase{"en_GB", Midnight, "01/07/2003"},
        StampCase{"de_DE", Afternoon, "01.07.03 16:23:30"},
        StampCase{"de_DE", Morning, "01.07.03 04:05:06"},
        StampCase{"de_DE", JustAfterMidnight, "01.07.03 00:00:01"},
        // 24-hour clock without a leading zero.
        StampCase{"ja_JP", Afternoon, "2003/07/01 16:23:30"},
        StampCase{"ja_JP", Morning, "2003/07/01 4:05:06"},
        StampCase{"ja_JP", JustAfterMidnight, "2003/07/01 0:00:01"},
        StampCase{"ja_JP", Midnight, "2003/07/01"},
        // The marker before the time.
        StampCase{"ko_KR", Afternoon, "03. 7. 1. 오후 4:23:30"},
        StampCase{"ko_KR", Morning, "03. 7. 1. 오전 4:05:06"},
        StampCase{"ko_KR", JustAfterMidnight, "03. 7. 1. 오전 12:00:01"},
        StampCase{"ko_KR", Midnight, "03. 7. 1."},
        // A time separator other than a colon.
        StampCase{"fi_FI", Afternoon, "1.7.2003 16.23.30"},
        StampCase{"fi_FI", Morning, "1.7.2003 4.05.06"},
        StampCase{"da_DK", Morning, "01.07.2003 04.05.06"},
        // Locales that write digits of their own: the locale's patterns,
        // separators and markers (and the marks that order ar_EG's date),
        // with ASCII digits, as the figures beside the log have.
        StampCase{"ar_EG", Afternoon, "1\u200F/7\u200F/2003 4:23:30 م"},
        StampCase{"ar_EG", Morning, "1\u200F/7\u200F/2003 4:05:06 ص"},
        StampCase{"ar_EG", JustAfterMidnight, "1\u200F/7\u200F/2003 12:00:01 ص"},
        StampCase{"fa_IR", Afternoon, "2003/7/1 16:23:30"},
        StampCase{"fa_IR", Morning, "2003/7/1 4:05:06"},
        StampCase{"fa_IR", JustAfterMidnight, "2003/7/1 0:00:01"},
        StampCase{"fa_IR", Midnight, "2003/7/1"}));

// The core's table of decimal digits, which makes the timestamp's digits
// ASCII, is Qt's own over every code point.
TEST(DecimalDigitValue, AgreesWithQtOverEveryCodePoint)
{
    int mismatches = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const int qt = QChar::category(c) == QChar::Number_DecimalDigit ? QChar::digitValue(c) : -1;
        if (utf8::decimalDigitValue(c) != qt && ++mismatches <= 5)
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << ": Qt " << std::dec
                          << qt << ", the core " << utf8::decimalDigitValue(c);
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace
} // namespace tevrin
