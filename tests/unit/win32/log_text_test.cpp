/*
 * Tests the log's list of lines together with the edits it hands out for a text control. Each
 * add() returns a Change, and Control applies these in order to a plain string that must end up
 * equal to log.text(). Skipping or reordering a change would make the two drift apart, as a Change
 * describes only the difference.
 */
#include "shell/win32/log_text.h"

#include <gtest/gtest.h>
#include <string>

namespace tevrin::win {
namespace {

// The control's text after each change, applied as the window applies it.
struct Control {
    std::wstring text;
    void apply(const LogText::Change& change)
    {
        // The new text goes in first, because keptChars counts the length after the insertion. The
        // cut then takes the oldest lines off the end.
        text.insert(0, change.inserted);
        // Without this test, resize() would pad a shorter text with null characters.
        if (text.size() > change.keptChars)
            text.resize(change.keptChars);
    }
};

TEST(LogText, NewestLineOnTopAndTheControlAgreesWithTheLines)
{
    LogText log;
    Control control;
    control.apply(log.add("Tevrin v1"));
    EXPECT_EQ(control.text, L"Tevrin v1");
    control.apply(log.add("RAS is not installed."));
    control.apply(log.add("first\nsecond\r\nthird"));
    // A message of several lines keeps its own order and goes above the older ones as a block.
    const std::deque<std::wstring> expected{L"first", L"second", L"third", L"RAS is not installed.",
                                            L"Tevrin v1"};
    EXPECT_EQ(log.lines(), expected);
    EXPECT_EQ(control.text, L"first\r\nsecond\r\nthird\r\nRAS is not installed.\r\nTevrin v1");
    EXPECT_EQ(control.text, log.text());
    EXPECT_EQ(log.textChars(), control.text.size());
}

TEST(LogText, PastTheCapTheOldestLinesGoFromTheControlToo)
{
    LogText log;
    Control control;
    for (std::size_t i = 0; i < LogText::MaxLines + 25; ++i)
        control.apply(log.add("line " + std::to_string(i)));
    ASSERT_EQ(log.lines().size(), LogText::MaxLines);
    EXPECT_EQ(log.lines().front(), L"line " + std::to_wstring(LogText::MaxLines + 24));
    EXPECT_EQ(log.lines().back(), L"line 25");
    EXPECT_EQ(control.text, log.text());
    // A message of several lines at the cap keeps its own lines whole.
    control.apply(log.add("a\nb\nc"));
    EXPECT_EQ(log.lines().at(0), L"a");
    EXPECT_EQ(log.lines().at(2), L"c");
    // Three new lines push out three old ones: 25, 26 and 27.
    EXPECT_EQ(log.lines().back(), L"line 28");
    EXPECT_EQ(control.text, log.text());
}

TEST(LogText, EachLineIsBoundedAndShowsItsControlCharacters)
{
    struct Case {
        const char* name;
        std::string text;
        std::wstring firstLine;
    };
    // Some literals are split because a hex escape takes in every hex digit after it, so the b or
    // e that follows would become part of it. In the too long case the ellipsis counts towards the
    // limit, which leaves MaxLineChars - 1 of the text.
    const Case cases[] = {
        {"plain", "Connected: 200 OK", L"Connected: 200 OK"},
        {"control character",
         std::string("a\x01"
                     "b"),
         L"a\u2401b"},
        {"UTF-8",
         "Gr\xC3\xBC\xC3\x9F"
         "e",
         L"Gr\u00FC\u00DFe"},
        {"not UTF-8",
         std::string("a\xFF"
                     "b"),
         L"a\uFFFDb"},
        {"too long", std::string(LogText::MaxLineChars + 50, 'x'),
         std::wstring(LogText::MaxLineChars - 1, L'x') + L"\u2026"},
        {"empty", "", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogText log;
        // With a line already there, the size check below shows that even an empty text adds a
        // line of its own.
        log.add("older");
        log.add(c.text);
        ASSERT_EQ(log.lines().size(), 2u);
        EXPECT_EQ(log.lines().front(), c.firstLine);
    }
}

TEST(LogText, OnlyTheFirstPartOfAHugeTextIsRead)
{
    LogText log;
    std::string huge;
    for (int i = 0; huge.size() < 4 * LogText::MaxReadChars; ++i)
        huge += "line " + std::to_string(i) + '\n';
    log.add(huge);
    std::size_t read = 0;
    // The added 1 stands for the line's newline. The last line may have been cut before its
    // newline, hence the extra 1 allowed below.
    for (const std::wstring& line : log.lines())
        read += line.size() + 1;
    EXPECT_LE(read, LogText::MaxReadChars + 1);
    // A log that dropped the huge text altogether would pass the upper limit alone.
    EXPECT_GT(read, LogText::MaxReadChars / 2);
}

TEST(LogText, ClearEmptiesAndTheNextLineIsTheOnlyOne)
{
    LogText log;
    log.add("one");
    log.add("two");
    log.clear();
    const LogText::Change change = log.add("banner");
    // No line break follows the text, since after clear() there is no older line to part it from.
    EXPECT_EQ(change.inserted, L"banner");
    EXPECT_EQ(log.text(), L"banner");
    EXPECT_EQ(log.textChars(), 6u);
}

} // namespace
} // namespace tevrin::win
