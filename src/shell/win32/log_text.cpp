#include "shell/win32/log_text.h"

#include "core/base/shown_text.h"
#include "platform/windows/utf16.h"

namespace tevrin::win {

LogText::Change LogText::add(std::string_view utf8)
{
    // However long the text, only its first part is read.
    const std::string_view read = utf8.substr(0, shown::prefixBytes(utf8, MaxReadChars));
    std::deque<std::wstring> added;
    shown::LineReader reader(read);
    while (!reader.atEnd())
        added.push_back(toUtf16Lossy(shown::oneLine(shown::elided(reader.next(), MaxLineChars))));
    if (added.empty())
        added.emplace_back();

    Change change;
    for (const std::wstring& line : added) {
        change.inserted += line;
        change.inserted += L"\r\n";
    }
    if (lines_.empty())
        change.inserted.resize(change.inserted.size() - 2);
    chars_ += change.inserted.size();
    lines_.insert(lines_.begin(), added.begin(), added.end());

    // Past the cap the oldest lines, at the bottom, go, with the break before each.
    while (lines_.size() > MaxLines) {
        chars_ -= lines_.back().size() + 2;
        lines_.pop_back();
    }
    change.keptChars = chars_;
    return change;
}

void LogText::clear()
{
    lines_.clear();
    chars_ = 0;
}

std::wstring LogText::text() const
{
    std::wstring text;
    text.reserve(chars_);
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i > 0)
            text += L"\r\n";
        text += lines_[i];
    }
    return text;
}

} // namespace tevrin::win
