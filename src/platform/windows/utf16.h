#pragma once

// Texts cross between the core's UTF-8 and the W functions' UTF-16 here.
// Both directions keep every unit, zeros inside the text included.

#include <optional>
#include <string>
#include <string_view>

namespace tevrin::win {

// Nothing when the bytes are not UTF-8: a name or text that cannot be
// spelled in UTF-16 is not guessed at.
std::optional<std::wstring> toUtf16(std::string_view text);

// A byte that is not UTF-8 becomes U+FFFD, as it does on Linux: for texts
// that go out as they are (a host to look up, a URL to read).
std::wstring toUtf16Lossy(std::string_view text);

// A unit of a surrogate pair that has lost its other half becomes U+FFFD.
std::string toUtf8(std::wstring_view text);

// Whether a text holds a control character (below U+0020, or U+007F).
bool hasControl(std::wstring_view text);

} // namespace tevrin::win
