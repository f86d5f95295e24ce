// The traffic picture as GDI draws it: a history of known bars painted into
// a bitmap under Wine, read back pixel by pixel.
#include "shell/win32/traffic_picture.h"
#include "shell/win32/window_metrics.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace tevrin::win {
namespace {

// A history that gives what the test sets, and counts what it was asked.
class GivenHistory final : public TrafficHistory {
public:
    std::int32_t interval = 4;
    std::int64_t expected = 4 * 1024; // 1 Kb/s
    TrafficBars given{1, 0, {}};
    std::vector<std::int64_t> marks;
    KeepAliveSpending session{3, 4300};
    KeepAliveSpending today{5, 8000};
    std::optional<std::int64_t> clock = 65;
    bool on = true;
    mutable std::int32_t askedMaxBars = 0;

    std::int32_t intervalSeconds() const override { return interval; }
    std::int64_t expectedBytes() const override { return expected; }
    std::int64_t secondsPushed() const override
    {
        return given.firstSecond +
               static_cast<std::int64_t>(given.bytes.size()) * given.secondsPerBar;
    }
    TrafficBars bars(std::int32_t maxBars) const override
    {
        askedMaxBars = maxBars;
        return given;
    }
    std::vector<std::int64_t> fetchMarks() const override { return marks; }
    KeepAliveSpending spentThisSession() const override { return session; }
    KeepAliveSpending spentToday() const override { return today; }
    std::optional<std::int64_t> sessionSeconds() const override { return clock; }
    bool keepAliveOn() const override { return on; }
};

// A history painted into a bitmap of its own, read back.
class Painted {
public:
    Painted(const TrafficHistory& history, int width, int height, int dpi)
        : width_(width), height_(height)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height; // rows from the top
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        const HGDIOBJ old = SelectObject(dc, bitmap);
        HFONT font = createShellFont(dpi);
        paintTrafficPicture(dc, width, height, dpi, font, history, ".");
        GdiFlush();
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        pixels_.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
        SelectObject(dc, old);
        DeleteObject(font);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }

    // Whether the pixel has a system colour.
    bool is(int x, int y, int colour) const
    {
        const COLORREF c = GetSysColor(colour);
        const std::uint32_t want = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
        return (pixels_[static_cast<std::size_t>(y) * width_ + x] & 0xFFFFFF) == want;
    }
    int count(int colour, int x0, int y0, int x1, int y1) const
    {
        int found = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                found += is(x, y, colour) ? 1 : 0;
        return found;
    }

    struct Bar {
        int left, right; // columns, inclusive
        int top, bottom; // rows of its tallest column, inclusive
        int height() const { return bottom - top + 1; }
    };
    // The runs of columns in the bars' colour, left to right.
    std::vector<Bar> bars() const
    {
        std::vector<Bar> found;
        for (int x = 0; x < width_;) {
            if (!columnHasBar(x)) {
                ++x;
                continue;
            }
            Bar bar{x, x, height_, -1};
            for (; x < width_ && columnHasBar(x); ++x) {
                bar.right = x;
                int top = -1, bottom = -1;
                for (int y = 0; y < height_; ++y)
                    if (is(x, y, COLOR_HIGHLIGHT)) {
                        top = top < 0 ? y : top;
                        bottom = y;
                    }
                if (bottom - top > bar.bottom - bar.top) {
                    bar.top = top;
                    bar.bottom = bottom;
                }
            }
            found.push_back(bar);
        }
        return found;
    }
    // The rows holding a run of text-coloured pixels at least length long
    // between columns x0 and x1.
    std::vector<int> lineRows(int x0, int x1, int length) const
    {
        std::vector<int> rows;
        for (int y = 0; y < height_; ++y) {
            int run = 0, longest = 0;
            for (int x = x0; x < x1; ++x) {
                run = is(x, y, COLOR_WINDOWTEXT) ? run + 1 : 0;
                longest = std::max(longest, run);
            }
            if (longest >= length)
                rows.push_back(y);
        }
        return rows;
    }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    bool columnHasBar(int x) const
    {
        for (int y = 0; y < height_; ++y)
            if (is(x, y, COLOR_HIGHLIGHT))
                return true;
        return false;
    }
    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;
};

TEST(TrafficPicture, BarsStandAsHighAsTheirRatesAndTheExpectedLineCrossesAtItsOwn)
{
    // One scale and its double: the same picture in twice the pixels.
    for (const int dpi : {96, 192}) {
        SCOPED_TRACE(dpi);
        const int scale = dpi / 96;
        GivenHistory history;
        // 4, 2 and 1 Kb/s and a quiet second; the window expects 1 Kb/s.
        history.given = {1, 0, {4096, 2048, 1024, 0}};
        const Painted picture(history, 480 * scale, 240 * scale, dpi);

        // One bar for each busy second, on one baseline, their heights as their rates.
        const std::vector<Painted::Bar> bars = picture.bars();
        ASSERT_EQ(bars.size(), 3u);
        const int tallest = bars[0].height();
        EXPECT_GT(tallest, 80 * scale);
        for (std::size_t i = 0; i < bars.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(bars[i].bottom, bars[0].bottom);
            EXPECT_NEAR(bars[i].height(), tallest >> i, 2 * scale);
        }
        // Side by side, one slot apart (the axis covers the first bar's first
        // column); the window's four seconds fill the plot's width, the newest
        // at its right.
        const int slot = bars[2].left - bars[1].left;
        EXPECT_NEAR(bars[1].left - bars[0].left, slot, 1);
        EXPECT_GT(slot, 90 * scale);
        EXPECT_NEAR(bars[2].left + 2 * slot, picture.width() - 8 * scale, 2 * scale);

        // The expected line, 1 Kb/s: a quarter of the tallest bar up, across
        // the plot from its axis.
        const int plotWidth = 4 * slot;
        const std::vector<int> rows = picture.lineRows(0, picture.width(), plotWidth * 9 / 10);
        const int expectedRow = bars[0].bottom + 1 - tallest / 4;
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                                [&](int y) { return std::abs(y - expectedRow) <= scale; }))
            << "no line near row " << expectedRow;
        // One bar per column at most: the plot's width in device-independent pixels.
        EXPECT_NEAR(history.askedMaxBars, plotWidth / scale, 2);
    }
}

TEST(TrafficPicture, AWindowStillFillingGrowsFromTheRight)
{
    GivenHistory history;
    history.interval = 10;
    history.expected = 10 * 1024;
    history.given = {1, 0, {2048, 2048}};
    const Painted picture(history, 480, 240, 96);
    const std::vector<Painted::Bar> bars = picture.bars();
    ASSERT_EQ(bars.size(), 2u);
    // Two of the ten slots, the last two.
    const int slot = bars[1].left - bars[0].left;
    EXPECT_NEAR(bars[1].right + 1 - bars[0].left, 2 * slot, 2);
    EXPECT_NEAR(bars[1].right + 1, 480 - 8, 2);
    EXPECT_GT(bars[0].left, 480 * 3 / 4);
}

TEST(TrafficPicture, AFetchIsMarkedOnTopOfItsBarAndAMarkOutsideTheBarsNowhere)
{
    // Bars of five seconds: seconds 10..29 in four bars.
    GivenHistory history;
    history.interval = 20;
    history.expected = 20 * 1024;
    history.given = {5, 10, {5120, 5120, 5120, 5120}};
    const Painted unmarked(history, 480, 240, 96);
    const std::vector<Painted::Bar> bars = unmarked.bars();
    ASSERT_EQ(bars.size(), 4u);
    const int top = bars[0].top; // the tallest bar reaches the plot's top
    const auto marked = [&](const Painted& picture, const Painted::Bar& bar) {
        return picture.count(COLOR_WINDOWTEXT, bar.left, top + 1, bar.right + 1, top + 4);
    };
    for (const Painted::Bar& bar : bars)
        EXPECT_EQ(marked(unmarked, bar), 0);

    // Second 17 lies in the second bar; second 3 lies before the first.
    history.marks = {3, 17};
    const Painted picture(history, 480, 240, 96);
    EXPECT_EQ(marked(picture, bars[0]), 0);
    EXPECT_GT(marked(picture, bars[1]), 0);
    EXPECT_EQ(marked(picture, bars[2]), 0);
    EXPECT_EQ(marked(picture, bars[3]), 0);
    // Its thin line runs down the bar's middle.
    const int middle = (bars[1].left + bars[1].right) / 2;
    EXPECT_GT(picture.count(COLOR_GRAYTEXT, middle - 1, top + 8, middle + 2, bars[1].bottom),
              (bars[1].bottom - top - 8) / 2);
}

TEST(TrafficPicture, WhileTheSwitchIsOffThePlotIsEmptyAndSaysWhy)
{
    GivenHistory history;
    history.given = {1, 0, {4096, 2048, 1024, 0}};
    history.marks = {1};
    const Painted on(history, 480, 240, 96);
    history.on = false;
    history.askedMaxBars = 0;
    const Painted off(history, 480, 240, 96);
    EXPECT_EQ(off.bars().size(), 0u);
    EXPECT_EQ(history.askedMaxBars, 0) << "the window was read while it does not fill";
    // The reason stands in the plot's middle, where the bars were.
    const std::vector<Painted::Bar> bars = on.bars();
    ASSERT_FALSE(bars.empty());
    const int middle = (bars[0].top + bars[0].bottom) / 2;
    EXPECT_GT(off.count(COLOR_WINDOWTEXT, 60, middle - 20, 420, middle + 20), 100);
    EXPECT_EQ(on.count(COLOR_WINDOWTEXT, bars[0].left, middle - 20, bars[0].right, middle + 20), 0);
}

// The system's colours changed for one test, and given back after it.
class DarkPalette : public ::testing::Test {
protected:
    static constexpr int Elements[] = {COLOR_WINDOW, COLOR_WINDOWTEXT, COLOR_HIGHLIGHT,
                                       COLOR_GRAYTEXT};
    void SetUp() override
    {
        for (const int element : Elements)
            saved_.push_back(GetSysColor(element));
        const COLORREF dark[] = {RGB(0x20, 0x20, 0x20), RGB(0xF0, 0xF0, 0xF0),
                                 RGB(0xE0, 0x80, 0x20), RGB(0x90, 0x90, 0x90)};
        ASSERT_TRUE(SetSysColors(static_cast<int>(std::size(Elements)), Elements, dark));
    }
    void TearDown() override
    {
        SetSysColors(static_cast<int>(std::size(Elements)), Elements, saved_.data());
    }

private:
    std::vector<COLORREF> saved_;
};

TEST_F(DarkPalette, ThePictureIsDrawnInTheSystemsColours)
{
    ASSERT_EQ(GetSysColor(COLOR_WINDOW), RGB(0x20, 0x20, 0x20));
    GivenHistory history;
    history.given = {1, 0, {4096, 2048, 1024, 0}};
    const Painted picture(history, 480, 240, 96);
    // The ground in the window's colour, the bars in the highlight's, the
    // lines and text in the text's.
    EXPECT_TRUE(picture.is(2, 2, COLOR_WINDOW));
    EXPECT_EQ(picture.bars().size(), 3u);
    EXPECT_GT(picture.count(COLOR_WINDOWTEXT, 0, 0, 480, 240), 300);
}

} // namespace
} // namespace tevrin::win
