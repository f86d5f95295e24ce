#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace tevrin {

// The status log's lines, newest first, as its control shows them, in UTF-8:
// at most MaxLines lines (the oldest go), each at most MaxLineChars UTF-16
// units, control characters shown as symbols; of a text only its first
// MaxReadChars units are looked at. The copy for standard error keeps
// MaxCopyLineChars of a line. Only the lengths are kept here: the control
// holds the text, and each change says what to do to it.
class LogLines {
public:
    static constexpr std::size_t MaxLines = 10'000;
    static constexpr std::size_t MaxLineChars = 400;
    static constexpr std::size_t MaxCopyLineChars = 16 * 1024;
    static constexpr std::size_t MaxReadChars = 4 * MaxCopyLineChars;

    // lineBreak is what the control puts between two lines ("\n", or "\r\n"
    // for an edit control), counted in its UTF-16 units.
    explicit LogLines(std::string_view lineBreak = "\n");

    // What one logged text did to the control's text: `inserted` goes in
    // before everything (it ends in the line break unless the log was empty),
    // and then all past the first `keptChars` UTF-16 units is cut away.
    struct Change {
        std::string inserted;
        std::size_t keptChars = 0;
    };
    // A text with line breaks takes as many lines, in their own order. With
    // copy, that gets the text's copy for standard error, its lines joined
    // with "\n".
    Change add(std::string_view utf8, std::string* copy = nullptr);
    void clear();

    std::size_t lineCount() const { return lineChars_.size(); }
    // The UTF-16 units of the control's text: the lines and the breaks between them.
    std::size_t textChars() const { return chars_; }

private:
    std::string lineBreak_;
    std::size_t breakChars_;
    // The UTF-16 units of each line, newest first.
    std::deque<std::size_t> lineChars_;
    std::size_t chars_ = 0;
};

} // namespace tevrin
