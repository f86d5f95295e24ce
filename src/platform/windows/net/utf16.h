#pragma once

#include <string>
#include <string_view>

namespace tevrin {

// The core's UTF-8 texts as the W functions take them, and back. A byte
// that is not UTF-8 becomes U+FFFD, as it does on Linux.
std::wstring toUtf16(std::string_view utf8);
std::string fromUtf16(std::wstring_view utf16);

} // namespace tevrin
