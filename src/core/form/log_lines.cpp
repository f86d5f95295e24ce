#include "core/form/log_lines.h"

#include "core/base/shown_text.h"

namespace tevrin {

LogLines::LogLines(std::string_view lineBreak)
    : lineBreak_(lineBreak), breakChars_(shown::units(lineBreak))
{
}

LogLines::Change LogLines::add(std::string_view utf8, std::string* copy)
{
    // Each line bounded, so that no line costs the control's layout more than
    // a short one; the copy keeps more of it for whoever reads the terminal.
    // However long the text, only its first part is read.
    const std::string_view read = utf8.substr(0, shown::prefixBytes(utf8, MaxReadChars));
    Change change;
    std::size_t added = 0;
    shown::LineReader reader(read);
    // An empty text is one empty line.
    do {
        const std::string_view line = reader.next();
        const std::string shownLine = shown::oneLine(shown::elided(line, MaxLineChars));
        const std::size_t units = shown::units(shownLine);
        lineChars_.insert(lineChars_.begin() + static_cast<std::ptrdiff_t>(added), units);
        ++added;
        change.inserted += shownLine;
        change.inserted += lineBreak_;
        chars_ += units + breakChars_;
        if (copy) {
            *copy += shown::oneLine(shown::elided(line, MaxCopyLineChars));
            if (!reader.atEnd())
                *copy += '\n';
        }
    } while (!reader.atEnd());
    // The lines that were there follow the inserted ones; none, no break.
    if (lineChars_.size() == added) {
        change.inserted.resize(change.inserted.size() - lineBreak_.size());
        chars_ -= breakChars_;
    }

    // Past the cap the oldest lines, at the bottom, go, with the break before each.
    while (lineChars_.size() > MaxLines) {
        chars_ -= lineChars_.back() + breakChars_;
        lineChars_.pop_back();
    }
    change.keptChars = chars_;
    return change;
}

void LogLines::clear()
{
    lineChars_.clear();
    chars_ = 0;
}

} // namespace tevrin
