#pragma once

// Texts cross between the core (UTF-8 std::string) and Qt (QString) here,
// at the edges of the platform layer and the shell, always the same way.

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <exception>
#include <string>
#include <string_view>

namespace tevrin {

// UTF-8 bytes as text, a leading U+FEFF kept: QString::fromUtf8 would drop it
// as a byte-order mark, and a name or text starting with one would change
// from one read to the next. Bytes that are not UTF-8 become U+FFFD.
inline QString utf8Text(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(bytes);
}

// A core text as Qt's.
inline QString toQString(std::string_view text)
{
    return utf8Text(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

// Qt's text as the core's: its UTF-8 bytes.
inline std::string toUtf8String(const QString& text)
{
    return text.toStdString();
}

// An exception's message (the core's UTF-8 what()) as Qt's text.
inline QString messageOf(const std::exception& e)
{
    return toQString(e.what());
}

} // namespace tevrin
