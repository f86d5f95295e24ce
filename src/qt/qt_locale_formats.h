#pragma once

#include "core/ports/locale_formats.h"
#include "qt/qt_utf8.h"

#include <QDate>
#include <QLocale>
#include <string>
#include <utility>

namespace tevrin {

// The locale-formats port from a QLocale (QLocale::system() in the program).
class QtLocaleFormats final : public LocaleFormats {
public:
    explicit QtLocaleFormats(QLocale locale) : locale_(std::move(locale)) {}

    std::string decimalSeparator() const override { return toUtf8String(locale_.decimalPoint()); }

    std::string shortDate(int year, int month, int day) const override
    {
        return toUtf8String(locale_.toString(QDate(year, month, day), shortDatePattern()));
    }

    std::string shortTimePattern() const override
    {
        return toUtf8String(locale_.timeFormat(QLocale::ShortFormat));
    }

    std::string amText() const override { return toUtf8String(locale_.amText()); }
    std::string pmText() const override { return toUtf8String(locale_.pmText()); }

private:
    // Qt's C locale writes "1 Jul 2003"; without a locale the log keeps the
    // m/d/yy date.
    QString shortDatePattern() const
    {
        if (locale_.language() == QLocale::C)
            return QStringLiteral("M/d/yy");
        const QString pattern = locale_.dateFormat(QLocale::ShortFormat);
        return pattern.isEmpty() ? QStringLiteral("M/d/yy") : pattern;
    }

    QLocale locale_;
};

} // namespace tevrin
