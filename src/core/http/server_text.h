#pragma once

#include <string>
#include <string_view>

namespace tevrin {

// Whether bytes are valid UTF-8: no overlong form, no surrogate, nothing
// past U+10FFFF, no sequence cut short.
bool isValidUtf8(std::string_view bytes);

// Appends bytes read as Latin-1 to UTF-8 text.
void appendLatin1AsUtf8(std::string& text, std::string_view bytes);

// Text of bytes from the server, as UTF-8: the bytes themselves where they
// are valid UTF-8, else each byte read as Latin-1.
std::string serverText(std::string_view bytes);

} // namespace tevrin
