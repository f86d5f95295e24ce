/*
 * Checks the log's line model against a simple copy of the control that shows it. Each add returns
 * a change: text to put at the top, and how many UTF-16 units to keep. Control applies it to its
 * own text, which the tests compare with the model's line and character counts. The two agree only
 * if each change is applied, in order, starting from an empty log.
 */
#include "core/base/shown_text.h"
#include "core/form/log_lines.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tevrin {
namespace {

// The control's text after each change, applied as a shell applies it: the
// cut is in UTF-16 units, as the controls count.
struct Control {
    std::string lineBreak;
    std::string text;

    void apply(const LogLines::Change& change)
    {
        // Inserting comes first because keptChars counts the new text too. The limit is then
        // turned from units into bytes, as resize counts bytes: U+1F600 is two units but four
        // bytes.
        text.insert(0, change.inserted);
        if (shown::units(text) > change.keptChars)
            text.resize(shown::prefixBytes(text, change.keptChars));
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> out;
        // An empty text has no lines, but the split below would give one empty line.
        if (text.empty())
            return out;
        std::size_t from = 0;
        for (std::size_t at; (at = text.find(lineBreak, from)) != std::string::npos;
             from = at + lineBreak.size())
            out.push_back(text.substr(from, at - from));
        // Breaks stand between lines, not after them, so what follows the last break is a line
        // too: "\nolder" gives "" and "older".
        out.push_back(text.substr(from));
        return out;
    }
};

// Both controls' line breaks: the plain-text document's and the edit control's.
const char* const LineBreaks[] = {"\n", "\r\n"};

TEST(LogLines, NewestLineOnTopAndTheControlAgreesWithTheLines)
{
    for (const char* lineBreak : LineBreaks) {
        SCOPED_TRACE(shown::oneLine(lineBreak));
        LogLines log(lineBreak);
        Control control{lineBreak, {}};
        control.apply(log.add("Tevrin v1"));
        EXPECT_EQ(control.text, "Tevrin v1");
        control.apply(log.add("RAS is not installed."));
        // One message of three lines with mixed breaks: its lines keep their own order above the
        // older ones and take the control's break.
        control.apply(log.add("first\nsecond\r\nthird"));
        const std::vector<std::string> expected{"first", "second", "third", "RAS is not installed.",
                                                "Tevrin v1"};
        EXPECT_EQ(control.lines(), expected);
        const std::string b = lineBreak;
        EXPECT_EQ(control.text, "first" + b + "second" + b + "third" + b + "RAS is not installed." +
                                    b + "Tevrin v1");
        EXPECT_EQ(log.lineCount(), expected.size());
        // Breaks count too: the four here add 4 units with "\n" and 8 with "\r\n".
        EXPECT_EQ(log.textChars(), shown::units(control.text));
    }
}

TEST(LogLines, PastTheCapTheOldestLinesGoFromTheControlToo)
{
    for (const char* lineBreak : LineBreaks) {
        SCOPED_TRACE(shown::oneLine(lineBreak));
        LogLines log(lineBreak);
        Control control{lineBreak, {}};
        // Lines of characters that take more bytes than units, and one that
        // takes two units, so that a cut counted in anything else shows.
        for (std::size_t i = 0; i < LogLines::MaxLines + 25; ++i)
            control.apply(log.add("l\xC3\xAFne \xF0\x9F\x98\x80 " + std::to_string(i)));
        std::vector<std::string> lines = control.lines();
        ASSERT_EQ(lines.size(), LogLines::MaxLines);
        EXPECT_EQ(log.lineCount(), LogLines::MaxLines);
        EXPECT_EQ(lines.front(),
                  "l\xC3\xAFne \xF0\x9F\x98\x80 " + std::to_string(LogLines::MaxLines + 24));
        // The loop numbered its lines from 0 and went 25 past the cap, so 0 to 24 are gone.
        EXPECT_EQ(lines.back(), "l\xC3\xAFne \xF0\x9F\x98\x80 25");
        EXPECT_EQ(log.textChars(), shown::units(control.text));
        // A message of several lines at the cap keeps its own lines whole.
        control.apply(log.add("a\nb\nc"));
        lines = control.lines();
        ASSERT_EQ(lines.size(), LogLines::MaxLines);
        EXPECT_EQ(lines.at(0), "a");
        EXPECT_EQ(lines.at(2), "c");
        // The three new lines push out 25, 26 and 27.
        EXPECT_EQ(lines.back(), "l\xC3\xAFne \xF0\x9F\x98\x80 28");
        EXPECT_EQ(log.textChars(), shown::units(control.text));
    }
}

TEST(LogLines, EachLineIsBoundedAndShowsItsControlCharacters)
{
    struct Case {
        const char* name;
        std::string text;
        std::string firstLine;
    };
    // Three bytes but one unit, so a line that is too long keeps at most MaxLineChars - 1 units
    // before it.
    const std::string ellipsis = "\xE2\x80\xA6";
    const std::string smiley = "\xF0\x9F\x98\x80";
    // Literals are split after a hex escape because a following b or e would be read as another
    // hex digit. Byte 0x01 is shown as U+2401, while U+2029 and a byte that is not UTF-8 become
    // U+FFFD. In the two-unit row the text is one unit too long; with the ellipsis in place only
    // one unit is free, so the whole smiley goes.
    const Case cases[] = {
        {"plain", "Connected: 200 OK", "Connected: 200 OK"},
        {"control character",
         std::string("a\x01"
                     "b"),
         "a\xE2\x90\x81"
         "b"},
        {"paragraph separator",
         "a\xE2\x80\xA9"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"UTF-8",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"not UTF-8",
         std::string("a\xFF"
                     "b"),
         "a\xEF\xBF\xBD"
         "b"},
        {"too long", std::string(LogLines::MaxLineChars + 50, 'x'),
         std::string(LogLines::MaxLineChars - 1, 'x') + ellipsis},
        {"just fits", std::string(LogLines::MaxLineChars, 'x'),
         std::string(LogLines::MaxLineChars, 'x')},
        // Counted in UTF-16 units: a character beyond U+FFFF takes two, and
        // is never split.
        {"two units a character", std::string(LogLines::MaxLineChars - 2, 'x') + smiley + "y",
         std::string(LogLines::MaxLineChars - 2, 'x') + ellipsis},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogLines log;
        Control control{"\n", {}};
        // A line below the tested one forces a break between them, so an empty message still shows
        // up as a line of its own.
        control.apply(log.add("older"));
        control.apply(log.add(c.text));
        const std::vector<std::string> lines = control.lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines.front(), c.firstLine);
        EXPECT_EQ(log.lineCount(), 2u);
    }
}

TEST(LogLines, OnlyTheFirstPartOfAHugeTextIsRead)
{
    LogLines log;
    Control control{"\n", {}};
    std::string huge;
    for (int i = 0; huge.size() < 4 * LogLines::MaxReadChars; ++i)
        huge += "line " + std::to_string(i) + '\n';
    control.apply(log.add(huge));
    std::size_t read = 0;
    for (const std::string& line : control.lines())
        read += shown::units(line) + 1;
    // Each line was counted with a break, one more than the text has, hence the + 1. The lower
    // bound catches a model that keeps too little.
    EXPECT_LE(read, LogLines::MaxReadChars + 1);
    EXPECT_GT(read, LogLines::MaxReadChars / 2);
    EXPECT_EQ(log.lineCount(), control.lines().size());
}

TEST(LogLines, TheCopyKeepsMoreOfALineAndLosesNoLine)
{
    const std::string ellipsis = "\xE2\x80\xA6";
    // Half of what is read, so two of these leave no room for a second line.
    const std::string longest(LogLines::MaxReadChars / 2, 'x');
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
        std::string copied;
    };
    // The two limits part here: a line one unit over MaxLineChars is cut in the shown text but
    // whole in the copy.
    const Case cases[] = {
        {"short",
         "a\x01"
         "b",
         "a\xE2\x90\x81"
         "b",
         "a\xE2\x90\x81"
         "b"},
        {"longer than shown", longest.substr(0, LogLines::MaxLineChars + 1),
         longest.substr(0, LogLines::MaxLineChars - 1) + ellipsis,
         longest.substr(0, LogLines::MaxLineChars + 1)},
        {"longer than copied", longest, longest.substr(0, LogLines::MaxLineChars - 1) + ellipsis,
         longest.substr(0, LogLines::MaxCopyLineChars - 1) + ellipsis},
        {"two lines", longest + "\r\nshort",
         longest.substr(0, LogLines::MaxLineChars - 1) + ellipsis + "\nshort",
         longest.substr(0, LogLines::MaxCopyLineChars - 1) + ellipsis + "\nshort"},
        // Past what is read, the second line is not there at all.
        {"past what is read", longest + longest + "\nshort",
         longest.substr(0, LogLines::MaxLineChars - 1) + ellipsis,
         longest.substr(0, LogLines::MaxCopyLineChars - 1) + ellipsis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogLines log;
        std::string copied;
        const LogLines::Change change = log.add(c.text, &copied);
        EXPECT_EQ(change.inserted, c.shown);
        EXPECT_EQ(copied, c.copied);
        EXPECT_EQ(change.keptChars, shown::units(c.shown));
    }
}

TEST(LogLines, ClearEmptiesAndTheNextLineIsTheOnlyOne)
{
    for (const char* lineBreak : LineBreaks) {
        SCOPED_TRACE(shown::oneLine(lineBreak));
        LogLines log(lineBreak);
        log.add("one");
        log.add("two");
        log.clear();
        EXPECT_EQ(log.lineCount(), 0u);
        EXPECT_EQ(log.textChars(), 0u);
        const LogLines::Change change = log.add("banner");
        EXPECT_EQ(change.inserted, "banner");
        // With the log empty the new line carries no break, and keeping 6 units also cuts off old
        // text a control still holds.
        EXPECT_EQ(change.keptChars, 6u);
        EXPECT_EQ(log.textChars(), 6u);
        EXPECT_EQ(log.lineCount(), 1u);
    }
}

} // namespace
} // namespace tevrin
