/*
 * Checks how the tray icon's texts are fitted to the fixed buffers of Windows and how its menu is
 * built from a list of items. The text tests feed UTF-8 through shownTip() and shownUnits() and
 * compare the UTF-16 that comes out, with cases placed right at each limit. The menu tests pass
 * programMenu(), whole or with its default marks changed, to createPopupMenu() and read the result
 * back through the Windows menu calls. Each menu made belongs to the test, which destroys it.
 */
#include "shell/win32/notify_icon.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tevrin::win {
namespace {

std::string repeat(char c, std::size_t n)
{
    return std::string(n, c);
}
std::wstring wrepeat(wchar_t c, std::size_t n)
{
    return std::wstring(n, c);
}

// U+1F600, two UTF-16 units; U+00E9, one unit from two bytes.
const std::string Grin = "\xF0\x9F\x98\x80";
const std::wstring WGrin = L"\xD83D\xDE00";

// The limit counts UTF-16 units, not bytes or characters. With 126 letters before it, a pair would
// take units 127 and 128; its first half alone would fit, so the whole pair goes and 126 units
// remain. The "b" after it is not moved up into the gap.
TEST(TrayTip, FirstHundredTwentySevenUnitsNeverHalfACharacter)
{
    const struct {
        const char* name;
        std::string tip;
        std::wstring shown;
    } cases[] = {
        {"short", "Tevrin - Enable", L"Tevrin - Enable"},
        {"empty", "", L""},
        {"exactly 127", repeat('a', 127), wrepeat(L'a', 127)},
        {"128 cut to 127", repeat('a', 128), wrepeat(L'a', 127)},
        {"a pair across the boundary is left out whole", repeat('a', 126) + Grin + "b",
         wrepeat(L'a', 126)},
        {"a pair that ends at the boundary stays", repeat('a', 125) + Grin + "b",
         wrepeat(L'a', 125) + WGrin},
        {"two-byte characters count one unit each",
         repeat('x', 1) +
             [] {
                 // 200 characters make 400 bytes but only 200 units. After the "x", 126 of them
                 // fit; a cut that counted bytes would keep just 63.
                 std::string s;
                 for (int i = 0; i < 200; ++i)
                     s += "\xC3\xA9";
                 return s;
             }(),
         L"x" + wrepeat(L'\xE9', 126)},
        {"a broken byte shows as one replacement mark",
         "a\xFF"
         "b",
         L"a\xFFFD"
         L"b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring shown = shownTip(c.tip);
        EXPECT_LE(shown.size(), MaxTipUnits);
        EXPECT_EQ(shown, c.shown);
        // The tray's buffer takes it with its terminator.
        NOTIFYICONDATAW nid{};
        // Strictly less, since one element of the buffer must stay free for the terminator.
        EXPECT_LT(shown.size(), std::size(nid.szTip));
    }
}

TEST(BalloonTexts, TitleAndTextCutToTheirBuffersNeverHalfACharacter)
{
    const struct {
        const char* name;
        std::size_t maxUnits;
    } limits[] = {
        {"title", MaxBalloonTitleUnits},
        {"text", MaxBalloonTextUnits},
    };
    for (const auto& limit : limits) {
        SCOPED_TRACE(limit.name);
        // The cases below are built from the limit itself, so they stay on the boundary if a
        // constant changes. The longest filler before a pair that fits is n - 2, so a limit must
        // be at least 2.
        const std::size_t n = limit.maxUnits;
        const struct {
            const char* name;
            std::string text;
            std::wstring shown;
        } cases[] = {
            {"short", "The line dropped after 00:01:05.", L"The line dropped after 00:01:05."},
            {"exactly the limit", repeat('a', n), wrepeat(L'a', n)},
            {"one more is cut", repeat('a', n + 1), wrepeat(L'a', n)},
            {"a pair across the limit is left out whole", repeat('a', n - 1) + Grin,
             wrepeat(L'a', n - 1)},
            {"a pair that ends at the limit stays", repeat('a', n - 2) + Grin + "b",
             wrepeat(L'a', n - 2) + WGrin},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(shownUnits(c.text, limit.maxUnits), c.shown);
        }
    }
}

// The three flags of an item are, in order, checked, default and separator. Separators carry id 0
// and no text, so they can be told apart only by position.
std::vector<NotifyIcon::Item> programMenu()
{
    return {
        {101, L"Show Window", false, true, false},
        {102, L"Start Minimized", true, false, false},
        {103, L"Load on Startup", false, false, false},
        {104, L"Auto Disconnect", true, false, false},
        {105, L"Tevrin...", true, false, false},
        {0, L"", false, false, true},
        {106, L"About Tevrin", false, false, false},
        {0, L"", false, false, true},
        {107, L"Exit...", false, false, false},
    };
}

TEST(PopupMenu, ItemsInOrderWithTheirMarksAndTheDefaultBold)
{
    const std::vector<NotifyIcon::Item> items = programMenu();
    HMENU menu = createPopupMenu(items);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), static_cast<int>(items.size()));
    // FALSE asks for the default item's id rather than its position.
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 101u);
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        wchar_t text[64] = {};
        // Filled anew for each item, because GetMenuItemInfoW writes the text's length back into
        // cch, and a reused structure would offer the next item too small a buffer.
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
        info.dwTypeData = text;
        info.cch = std::size(text);
        // TRUE looks items up by position, which checks their order and also reaches the
        // separators.
        ASSERT_TRUE(GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info));
        if (items[i].separator) {
            EXPECT_TRUE(info.fType & MFT_SEPARATOR);
            // A separator has no text, mark or meaningful id to compare.
            continue;
        }
        EXPECT_FALSE(info.fType & MFT_SEPARATOR);
        EXPECT_EQ(info.wID, static_cast<UINT>(items[i].id));
        EXPECT_EQ(std::wstring(text), items[i].text);
        EXPECT_EQ((info.fState & MFS_CHECKED) != 0, items[i].checked);
        EXPECT_EQ((info.fState & MFS_DEFAULT) != 0, items[i].isDefault);
    }
    DestroyMenu(menu);
}

TEST(PopupMenu, OnlyTheFirstItemMarkedDefaultIsTheDefault)
{
    std::vector<NotifyIcon::Item> items = programMenu();
    items[0].isDefault = false;
    // Two items are marked, 103 and 104; the earlier one must win and the later one must not carry
    // the default state either.
    items[2].isDefault = true;
    items[3].isDefault = true;
    HMENU menu = createPopupMenu(items);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), 103u);
    EXPECT_EQ(GetMenuState(menu, 104, MF_BYCOMMAND) & MFS_DEFAULT, 0u);
    DestroyMenu(menu);

    // The first menu is already destroyed, so the variable can take another. With no item marked,
    // GetMenuDefaultItem answers -1, which shows that no item is made the default unasked.
    items[2].isDefault = items[3].isDefault = false;
    menu = createPopupMenu(items);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuDefaultItem(menu, FALSE, 0), static_cast<UINT>(-1));
    DestroyMenu(menu);
}

} // namespace
} // namespace tevrin::win
