#pragma once

#include "core/ports/locale_formats.h"

#include <string>
#include <string_view>

namespace tevrin::win {

// The user's locale as Windows gives it (GetLocaleInfoW, GetDateFormatW);
// the C locale's value where it gives none.
class WindowsLocaleFormats final : public LocaleFormats {
public:
    std::string decimalSeparator() const override;
    std::string shortDate(int year, int month, int day) const override;
    std::string shortTimePattern() const override;
    std::string amText() const override;
    std::string pmText() const override;
};

// A Windows time pattern as the core reads one: the marker "t" or "tt"
// becomes "a"; quoted text stays as it is.
std::string corePatternOf(std::string_view windowsPattern);

// The one the program reads its formats from.
const LocaleFormats& userLocaleFormats();

} // namespace tevrin::win
