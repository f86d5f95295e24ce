#include "shell/win32/windows_locale.h"

#include <gtest/gtest.h>

namespace tevrin::win {
namespace {

TEST(WindowsLocale, TimePatternsAsTheCoreReadsThem)
{
    struct Case {
        const char* windows;
        const char* core;
    };
    const Case cases[] = {
        {"h:mm:ss tt", "h:mm:ss a"}, {"tt h:mm:ss", "a h:mm:ss"}, {"t h:mm", "a h:mm"},
        {"HH:mm:ss", "HH:mm:ss"},    {"H'h'mm", "H'h'mm"},        {"HH 'ta' mm", "HH 'ta' mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        EXPECT_EQ(corePatternOf(c.windows), c.core);
    }
}

TEST(WindowsLocale, TheUsersFormatsAreGiven)
{
    const LocaleFormats& formats = userLocaleFormats();
    EXPECT_FALSE(formats.shortDate(2003, 7, 1).empty());
    EXPECT_NE(formats.shortDate(2003, 7, 1), formats.shortDate(2003, 7, 2));
    EXPECT_EQ(formats.shortTimePattern().find('t'), std::string::npos);
}

} // namespace
} // namespace tevrin::win
