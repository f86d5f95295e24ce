// The log's timestamp composed by the core from what a locale tells: the
// rows of the Qt tests, each locale's date, time pattern and markers as Qt
// gives them, so the core alone must write the same bytes.
#include "core/base/timestamp.h"
#include "core/base/utf8.h"

#include <gtest/gtest.h>
#include <string>

namespace tevrin {
namespace {

// A locale as the port tells it; its short date is of 1 July 2003 only.
struct FakeLocale {
    const char* name;
    const char* shortDate; // 2003-07-01, in the locale's own digits
    // Where a pattern stops at the minutes, the expected stamps still carry seconds: "h:mm AP"
    // gives "4:23:30 PM".
    const char* timePattern;
    const char* am;
    const char* pm;
};

class FakeFormats final : public LocaleFormats {
public:
    // Copies the row, so the formats object does not depend on how long the argument lives.
    explicit FakeFormats(const FakeLocale& locale) : locale_(locale) {}
    std::string decimalSeparator() const override { return "."; }
    std::string shortDate(int year, int month, int day) const override
    {
        // The answer below is fixed, so a wrong date passed in would go unnoticed without this
        // check. Packing the three parts makes it one comparison: 2003 * 10000 + 7 * 100 + 1 is
        // 20030701.
        EXPECT_EQ(year * 10000 + month * 100 + day, 20030701) << "the date handed on";
        return locale_.shortDate;
    }
    std::string shortTimePattern() const override { return locale_.timePattern; }
    std::string amText() const override { return locale_.am; }
    std::string pmText() const override { return locale_.pm; }

private:
    FakeLocale locale_;
};

// This pattern has its own seconds, which must not be written twice: the afternoon row expects
// "16:23:30".
const FakeLocale C{"C", "7/1/03", "HH:mm:ss", "AM", "PM"};
const FakeLocale EnUS{"en_US", "7/1/03", "h:mm AP", "AM", "PM"};
const FakeLocale EnAU{"en_AU", "1/7/03", "h:mm AP", "am", "pm"};
const FakeLocale EnGB{"en_GB", "01/07/2003", "HH:mm", "am", "pm"};
const FakeLocale DeDE{"de_DE", "01.07.03", "HH:mm", "AM", "PM"};
// A single H means no leading zero, so the morning row expects "4:05:06" where an HH pattern gives
// "04:05:06".
const FakeLocale JaJP{"ja_JP", "2003/07/01", "H:mm", "午前", "午後"};
// The marker stands before the hour and has to stay there: "오후 4:23:30".
const FakeLocale KoKR{"ko_KR", "03. 7. 1.", "AP h:mm", "오전", "오후"};
// The seconds follow the pattern's own separator, here a dot: "16.23.30".
const FakeLocale FiFI{"fi_FI", "1.7.2003", "H.mm", "ap.", "ip."};
const FakeLocale DaDK{"da_DK", "01.07.2003", "HH.mm", "AM", "PM"};
// The date's digits come out as ASCII, while the U+200F marks between them are kept.
const FakeLocale ArEG{"ar_EG", "١\u200F/٧\u200F/٢٠٠٣", "h:mm AP", "ص", "م"};
// H asks for the 24-hour clock, so neither marker shows up in the expected stamps.
const FakeLocale FaIR{"fa_IR", "۲۰۰۳/۷/۱", "H:mm", "قبل‌ازظهر", "بعدازظهر"};
// No marker texts: the plain ones; a marker but no hour in the pattern: the
// 12-hour clock with a leading zero.
const FakeLocale NoMarkers{"no markers", "7/1/03", "h:mm a", "", ""};
// The quoted h is literal text and does not count as an hour, so 16:23:30 becomes "04:23:30 PM".
const FakeLocale NoHour{"no hour", "7/1/03", "mm 'h' a", "AM", "PM"};
// The quoted h must not switch to the 12-hour clock: the unquoted H decides, its dot is the
// separator, and the literal itself is absent from "4.05.06".
const FakeLocale QuotedH{"quoted h", "7/1/03", "'h' H.mm", "AM", "PM"};

struct StampCase {
    const FakeLocale* locale;
    LocalDateTime time; // on 1 July 2003
    const char* expected;
};

// Keeps every case on the one date that FakeFormats accepts.
constexpr LocalDateTime at(int hour, int minute, int second)
{
    return {2003, 7, 1, hour, minute, second};
}
constexpr LocalDateTime Afternoon = at(16, 23, 30);
// All three parts are single digits, which shows where zeros are padded and where not.
constexpr LocalDateTime Morning = at(4, 5, 6);
// Exactly midnight leaves the time out, so the stamp is the bare date.
constexpr LocalDateTime Midnight = at(0, 0, 0);
// One second is enough to bring the time back; the 12-hour clock writes this hour as 12, the
// 24-hour clock as 0 or 00.
constexpr LocalDateTime JustAfterMidnight = at(0, 0, 1);
// Noon stays 12 and takes the PM marker, the edge where a plain hour modulo 12 would give 0.
constexpr LocalDateTime Noon = at(12, 0, 0);

class TimestampTable : public testing::TestWithParam<StampCase> {};

TEST_P(TimestampTable, LocaleDateThenTimeUnlessMidnight)
{
    const StampCase& c = GetParam();
    SCOPED_TRACE(c.locale->name);
    const FakeFormats formats(*c.locale);
    EXPECT_EQ(timestamp(c.time, formats), c.expected)
        << c.time.hour << ":" << c.time.minute << ":" << c.time.second;
}

INSTANTIATE_TEST_SUITE_P(
    Locales, TimestampTable,
    testing::Values(
        StampCase{&C, Afternoon, "7/1/03 16:23:30"}, StampCase{&C, Morning, "7/1/03 04:05:06"},
        StampCase{&C, Midnight, "7/1/03"}, StampCase{&C, JustAfterMidnight, "7/1/03 00:00:01"},
        StampCase{&EnUS, Afternoon, "7/1/03 4:23:30 PM"},
        StampCase{&EnUS, Morning, "7/1/03 4:05:06 AM"},
        StampCase{&EnUS, JustAfterMidnight, "7/1/03 12:00:01 AM"},
        StampCase{&EnUS, Noon, "7/1/03 12:00:00 PM"}, StampCase{&EnUS, Midnight, "7/1/03"},
        StampCase{&EnAU, Afternoon, "1/7/03 4:23:30 pm"},
        StampCase{&EnGB, Afternoon, "01/07/2003 16:23:30"},
        StampCase{&EnGB, Morning, "01/07/2003 04:05:06"}, StampCase{&EnGB, Midnight, "01/07/2003"},
        StampCase{&DeDE, Afternoon, "01.07.03 16:23:30"},
        StampCase{&DeDE, Morning, "01.07.03 04:05:06"},
        StampCase{&DeDE, JustAfterMidnight, "01.07.03 00:00:01"},
        StampCase{&JaJP, Afternoon, "2003/07/01 16:23:30"},
        StampCase{&JaJP, Morning, "2003/07/01 4:05:06"},
        StampCase{&JaJP, JustAfterMidnight, "2003/07/01 0:00:01"},
        StampCase{&JaJP, Midnight, "2003/07/01"},
        StampCase{&KoKR, Afternoon, "03. 7. 1. 오후 4:23:30"},
        StampCase{&KoKR, Morning, "03. 7. 1. 오전 4:05:06"},
        StampCase{&KoKR, JustAfterMidnight, "03. 7. 1. 오전 12:00:01"},
        StampCase{&KoKR, Midnight, "03. 7. 1."}, StampCase{&FiFI, Afternoon, "1.7.2003 16.23.30"},
        StampCase{&FiFI, Morning, "1.7.2003 4.05.06"},
        StampCase{&DaDK, Morning, "01.07.2003 04.05.06"},
        StampCase{&ArEG, Afternoon, "1\u200F/7\u200F/2003 4:23:30 م"},
        StampCase{&ArEG, Morning, "1\u200F/7\u200F/2003 4:05:06 ص"},
        StampCase{&ArEG, JustAfterMidnight, "1\u200F/7\u200F/2003 12:00:01 ص"},
        StampCase{&FaIR, Afternoon, "2003/7/1 16:23:30"},
        StampCase{&FaIR, Morning, "2003/7/1 4:05:06"},
        StampCase{&FaIR, JustAfterMidnight, "2003/7/1 0:00:01"},
        StampCase{&FaIR, Midnight, "2003/7/1"},
        StampCase{&NoMarkers, Afternoon, "7/1/03 4:23:30 pm"},
        StampCase{&NoMarkers, Morning, "7/1/03 4:05:06 am"},
        StampCase{&NoHour, Afternoon, "7/1/03 04:23:30 PM"},
        StampCase{&QuotedH, Morning, "7/1/03 4.05.06"}));

TEST(CLocaleFormats, TheMDYYDateAndThe24HourClock)
{
    const CLocaleFormats formats;
    EXPECT_EQ(timestamp({2003, 7, 1, 16, 23, 30}, formats), "7/1/03 16:23:30");
    // Month and day go unpadded but the year keeps two digits, so 2000 is written "00".
    EXPECT_EQ(timestamp({2000, 12, 31, 4, 5, 6}, formats), "12/31/00 04:05:06");
}

struct DigitCase {
    char32_t codePoint;
    // -1 stands for a code point that is not a decimal digit.
    int value;
};

TEST(DecimalDigitValue, EveryScriptsDigitsAndNothingBeside)
{
    // Neighbours just outside a run of digits must be refused: '/' and ':' around 0 to 9, 0x065F
    // and 0x066A around the run that starts at 0x0660, and 0x1FBFA right after a 9. The ends of
    // the code space, 0 and 0x10FFFF, are refused too.
    for (const DigitCase& c :
         {DigitCase{U'0', 0}, DigitCase{U'9', 9}, DigitCase{U'/', -1}, DigitCase{U':', -1},
          DigitCase{0x0660, 0}, DigitCase{0x0667, 7}, DigitCase{0x066A, -1}, DigitCase{0x06F9, 9},
          DigitCase{0x065F, -1}, DigitCase{0x1FBF9, 9}, DigitCase{0x1FBFA, -1}, DigitCase{0, -1},
          DigitCase{0x10FFFF, -1}}) {
        SCOPED_TRACE(static_cast<unsigned>(c.codePoint));
        EXPECT_EQ(utf8::decimalDigitValue(c.codePoint), c.value);
    }
}

TEST(Utf8, DecodesWhatItAppends)
{
    // Covers the encoded lengths from one to four bytes: 'a' takes one, U+00E9 two, U+200F and
    // U+FFFF three, the last two four.
    for (const char32_t c : {U'a', U'\u00e9', U'\u200f', U'\uffff', U'\U0001F600', U'\U0010FFFF'}) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        std::string text;
        utf8::append(text, c);
        const utf8::Decoded d = utf8::decode(text, 0);
        EXPECT_EQ(d.codePoint, c);
        // The text holds one character only, so the decoded length must span all of it.
        EXPECT_EQ(d.length, text.size());
    }
    // Ill-formed: a lone continuation, an overlong form, a surrogate, a cut.
    for (const std::string bad : {"\x80", "\xC0\xAF", "\xED\xA0\x80", "\xE2\x80"}) {
        SCOPED_TRACE(bad.size());
        EXPECT_EQ(utf8::decode(bad, 0).codePoint, U'\uFFFD');
        // Only one byte is consumed however long the bad sequence is, three bytes for the
        // surrogate, so a caller stepping by length moves on and can pick up again at the next
        // byte.
        EXPECT_EQ(utf8::decode(bad, 0).length, 1U);
    }
}

} // namespace
} // namespace tevrin
