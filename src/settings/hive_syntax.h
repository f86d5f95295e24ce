#pragma once

// Shared by the reader and the writer of the hive's text form.

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <string_view>

namespace tevrin::hive_syntax {

inline constexpr std::string_view RootName = "HKEY_CURRENT_USER";

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(std::string_view s);

// Whether any byte is an ASCII control character (below 0x20, or 0x7f).
bool hasControlByte(std::string_view s);

// UTF-8 bytes as text, a leading U+FEFF kept: QString::fromUtf8 would drop it
// as a byte-order mark, and a name or text starting with one would change
// from one read to the next.
inline QString utf8Text(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(bytes);
}

} // namespace tevrin::hive_syntax
