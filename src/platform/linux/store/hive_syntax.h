#pragma once

// Shared by the reader and the writer of the hive's text form. Names and
// texts are read as utf8Text() reads them.

#include "qt/qt_utf8.h"

#include <string_view>

namespace tevrin::hive_syntax {

inline constexpr std::string_view RootName = "HKEY_CURRENT_USER";

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(std::string_view s);

// Whether any byte is an ASCII control character (below 0x20, or 0x7f).
bool hasControlByte(std::string_view s);

} // namespace tevrin::hive_syntax
