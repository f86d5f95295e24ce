#pragma once

#include "base/qt_utf8.h"
#include "core/ports/locale_formats.h"

#include <QLocale>
#include <string>
#include <utility>

namespace tevrin {

// The locale-formats port from a QLocale (QLocale::system() in the program).
class QtLocaleFormats final : public LocaleFormats {
public:
    explicit QtLocaleFormats(QLocale locale) : locale_(std::move(locale)) {}

    std::string decimalSeparator() const override { return toUtf8String(locale_.decimalPoint()); }

private:
    QLocale locale_;
};

} // namespace tevrin
