#pragma once

// How the user's locale writes numbers, as the shell reads it from the
// system (QLocale here). The core formats its figures with it; the log's
// date and time will come through here too.

#include <string>

namespace tevrin {

class LocaleFormats {
public:
    virtual ~LocaleFormats() = default;

    // The decimal separator, UTF-8 ("." in the C locale, "," in German). It
    // may be more than one character, or empty when the locale gives none.
    virtual std::string decimalSeparator() const = 0;
};

// The C locale's: a plain ".".
class CLocaleFormats final : public LocaleFormats {
public:
    std::string decimalSeparator() const override { return "."; }
};

} // namespace tevrin
