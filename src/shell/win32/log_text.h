#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace tevrin::win {

// The status log's lines, newest first, as the log control shows them: at
// most MaxLines lines (the oldest go), each at most MaxLineChars UTF-16
// units, control characters shown as symbols; of a text only its first
// MaxReadChars units are looked at. The same bounds as the Linux edition's.
class LogText {
public:
    static constexpr std::size_t MaxLines = 10'000;
    static constexpr std::size_t MaxLineChars = 400;
    static constexpr std::size_t MaxReadChars = 64 * 1024;

    // What one logged text did to the control's text: `inserted` goes in
    // before everything (it ends in "\r\n" unless the log was empty), and
    // then all past the first `keptChars` units is cut away.
    struct Change {
        std::wstring inserted;
        std::size_t keptChars;
    };
    // A text with line breaks takes as many lines, in their own order.
    Change add(std::string_view utf8);
    void clear();

    // The lines, newest first, UTF-16.
    const std::deque<std::wstring>& lines() const { return lines_; }
    // The control's whole text: the lines joined with "\r\n".
    std::wstring text() const;
    std::size_t textChars() const { return chars_; }

private:
    std::deque<std::wstring> lines_;
    // The units of text(): the lines and the breaks between them.
    std::size_t chars_ = 0;
};

} // namespace tevrin::win
