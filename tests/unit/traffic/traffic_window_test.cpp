#include "core/base/errors.h"
#include "core/watch/traffic_window.h"
#include "unit/traffic/fake_traffic_view.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <numeric>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace tevrin::test {
namespace {

using Samples = std::vector<std::int32_t>;
// The 32-bit limits are held in 64 bits so that Int32Max + 1, 4 * Int32Max and Int32Max * 1024 in
// the tables are computed without overflow.
constexpr std::int64_t Int32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t Int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t Int64Min = std::numeric_limits<std::int64_t>::min();

std::string textOf(const FakeTrafficView& view, TrafficText which)
{
    return view.text(which);
}

// A window over the fake view, set up from the boxes as the start-up does.
struct Fixture {
    explicit Fixture(const char* byteCheck = "80", const char* interval = "300",
                     const LocaleFormats& formats = CLocaleFormats())
        : window(view, formats, heapMemory)
    {
        view.byteCheck = std::string(byteCheck);
        view.interval = std::string(interval);
        window.InitTrafficWindow();
        view.writes.clear();
    }

    // Pushes first, first + 1, ... so every sample tells where it came from.
    void pushRun(std::int32_t first, std::int32_t count)
    {
        for (std::int32_t i = 0; i < count; ++i)
            window.PushSample(first + i);
    }

    void setInterval(const char* text)
    {
        view.interval = std::string(text);
        changeInterval(window, view);
    }

    // Declared before the window because members are built in this order and the window is
    // constructed on the view. It goes on reading boxes from it and writing texts to it later.
    FakeTrafficView view;
    TrafficWindow window;
};

// For example, iota(151, 3) gives 151, 152, 153: what a window of three holds after 153 pushes
// counted from 1.
Samples iota(std::int32_t first, std::size_t count)
{
    Samples s(count);
    std::iota(s.begin(), s.end(), first);
    return s;
}

// Takes a by value, so the second run is appended to a copy and the caller's samples stay as they
// were.
Samples concat(Samples a, const Samples& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(TrafficWindowStart, BeforeInitTheStateIsTheDefaultsAndThereIsNoWindow)
{
    FakeTrafficView view;
    TrafficWindow window(view, CLocaleFormats(), heapMemory);
    EXPECT_EQ(window.TevrinByteCheck(), 80);
    EXPECT_EQ(window.TevrinInterval(), 300);
    EXPECT_TRUE(window.TevrinData().empty());
    EXPECT_THROW(window.PushSample(1), RangeError);
    EXPECT_THROW(window.ClearSamples(), RangeError);
    EXPECT_TRUE(window.TevrinData().empty());
    EXPECT_TRUE(view.writes.empty());
}

TEST(TrafficWindowStart, DefaultSettingsShowTheDefaultTexts)
{
    FakeTrafficView view;
    TrafficWindow window(view, CLocaleFormats(), heapMemory);
    window.InitTrafficWindow();

    EXPECT_EQ(textOf(view, TrafficText::GroupBoxCaption), " Last 300 seconds ");
    EXPECT_EQ(textOf(view, TrafficText::LabelExpectData), "Expect data 80 Kb");
    EXPECT_EQ(textOf(view, TrafficText::LabelExpectBandwidth),
              "Expect bandwidth average 0.27 Kb/s");
    EXPECT_EQ(textOf(view, TrafficText::LabelCurrentData), "Current data 0.00 Kb");
    EXPECT_EQ(textOf(view, TrafficText::LabelCurrentBandwidth),
              "Current bandwidth average 0.00 Kb/s");
    EXPECT_EQ(window.TevrinData(), Samples(300, 0));
}

TEST(TrafficWindowStart, InitWritesEveryTextInOrder)
{
    FakeTrafficView view;
    TrafficWindow window(view, CLocaleFormats(), heapMemory);
    window.InitTrafficWindow();
    const std::vector<TrafficText> expected = {
        TrafficText::GroupBoxCaption,       TrafficText::LabelExpectData,
        TrafficText::LabelExpectBandwidth,  TrafficText::LabelCurrentData,
        TrafficText::LabelCurrentBandwidth,
    };
    EXPECT_EQ(view.writes, expected);
}

TEST(TrafficWindowStart, InitRecomputesFromTheBoxesAndEmptiesNothingItKeeps)
{
    Fixture f("80", "5");
    f.pushRun(1, 5);
    // 15 bytes read as 0.01 Kb, so the 0.00 expected below can only come from the second
    // InitTrafficWindow.
    f.window.ShowCurrentFigures(15);
    f.window.InitTrafficWindow();
    // Same length: the samples stay, the current figures read 0 again.
    EXPECT_EQ(f.window.TevrinData(), iota(1, 5));
    EXPECT_EQ(textOf(f.view, TrafficText::LabelCurrentData), "Current data 0.00 Kb");
}

struct LengthCase {
    const char* box;
    std::int32_t interval;
    // Built from the length in effect, not from the box text: "$10" is captioned 16 and "0" is
    // captioned 300.
    const char* caption;
};

class WindowLength : public testing::TestWithParam<LengthCase> {};

TEST_P(WindowLength, BoxTextGivesTheWindowLength)
{
    const LengthCase& c = GetParam();
    FakeTrafficView view;
    view.interval = std::string(c.box);
    TrafficWindow window(view, CLocaleFormats(), heapMemory);
    window.InitTrafficWindow();
    EXPECT_EQ(window.TevrinInterval(), c.interval);
    EXPECT_EQ(window.TevrinData().size(), static_cast<std::size_t>(c.interval));
    EXPECT_EQ(textOf(view, TrafficText::GroupBoxCaption), c.caption);
    // The box itself keeps what the user typed.
    EXPECT_EQ(view.interval, c.box);
}

// A value of zero, with or without a sign, selects the default of 300. A leading blank is
// accepted, though a trailing one is refused in the failure table below, and $ marks a hexadecimal
// number.
INSTANTIATE_TEST_SUITE_P(Table, WindowLength,
                         testing::Values(LengthCase{"0", 300, " Last 300 seconds "},
                                         LengthCase{"-0", 300, " Last 300 seconds "},
                                         LengthCase{"1", 1, " Last 1 seconds "},
                                         LengthCase{" 60", 60, " Last 60 seconds "},
                                         LengthCase{"$10", 16, " Last 16 seconds "},
                                         LengthCase{"86400", 86400, " Last 86400 seconds "}));

TEST(TrafficWindowLength, TheLongestAcceptedWindowIsMaxInterval)
{
    Fixture f("80", "5");
    f.setInterval("31622400");
    EXPECT_EQ(f.window.TevrinInterval(), TrafficWindow::MaxInterval);
    // The literal is checked next to the constant so that changing MaxInterval does not go
    // unnoticed; the refusal message quotes the same number.
    EXPECT_EQ(f.window.TevrinInterval(), 31622400);
    EXPECT_EQ(f.window.PushSample(7), 7);
    EXPECT_EQ(textOf(f.view, TrafficText::GroupBoxCaption), " Last 31622400 seconds ");
}

// With one place, a push drops the previous sample, so the total must equal the new one. Going
// from Int32Max to Int32Min changes the total by -4294967295, which does not fit in 32 bits.
TEST(TrafficWindowPush, OneSecondWindowReturnsTheSampleItself)
{
    Fixture f("80", "1");
    for (const std::int64_t sample : {std::int64_t{0}, std::int64_t{1500}, Int32Max, Int32Min,
                                      std::int64_t{-3}, std::int64_t{42}}) {
        EXPECT_EQ(f.window.PushSample(sample), sample);
        EXPECT_EQ(f.window.TevrinData(), Samples{static_cast<std::int32_t>(sample)});
    }
}

TEST(TrafficWindowPush, TheWindowSlidesAndTotalsItsSamples)
{
    Fixture f("80", "3");
    // Each row continues from the one before. The fourth push drops the 5: 10 - 5 + 100 is 105.
    // The last drops the 7 and leaves a total above the 32-bit range, although each sample fits in
    // it.
    const struct {
        std::int64_t sample;
        std::int64_t total;
        Samples data;
    } steps[] = {
        {5, 5, {0, 0, 5}},
        {7, 12, {0, 5, 7}},
        {-2, 10, {5, 7, -2}},
        {100, 105, {7, -2, 100}},
        {Int32Max, Int32Max + 98, {-2, 100, static_cast<std::int32_t>(Int32Max)}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.sample);
        EXPECT_EQ(f.window.PushSample(s.sample), s.total);
        EXPECT_EQ(f.window.TevrinData(), s.data);
    }
}

TEST(TrafficWindowPush, TotalIsSummedIn64Bits)
{
    Fixture f("80", "4");
    for (int i = 0; i < 4; ++i)
        f.window.PushSample(Int32Max);
    // Four pushes have filled the window, so this one swaps equal values and the total stays at
    // 8589934588. The same is done with Int32Min, where the first four pushes replace the large
    // samples one by one.
    EXPECT_EQ(f.window.PushSample(Int32Max), 4 * Int32Max);
    for (int i = 0; i < 4; ++i)
        f.window.PushSample(Int32Min);
    EXPECT_EQ(f.window.PushSample(Int32Min), 4 * Int32Min);
}

class OutOfRangeSample : public testing::TestWithParam<std::int64_t> {};

// The window slides before the sample is checked. From 1, 2, 3 the move gives 2, 3, 3, and the
// exception comes before the last place is overwritten. A caller that catches the error has
// therefore still lost the oldest sample.
TEST_P(OutOfRangeSample, RaisesRangeCheckErrorAfterTheMove)
{
    Fixture f("80", "3");
    f.pushRun(1, 3);
    // Written as try and catch because the message is checked as well as the type.
    try {
        f.window.PushSample(GetParam());
        FAIL() << "no exception";
    } catch (const RangeError& e) {
        EXPECT_STREQ(e.what(), "Range check error");
    }
    // The window moved on; the newest place still holds the previous newest.
    EXPECT_EQ(f.window.TevrinData(), (Samples{2, 3, 3}));
    // The total must have followed the move: 2 + 3 + 3 is 8, and dropping the 2 for a 7 gives 13.
    EXPECT_EQ(f.window.PushSample(7), 3 + 3 + 7);
    EXPECT_EQ(f.window.TevrinData(), (Samples{3, 3, 7}));
}

// The only place is both oldest and newest, so the move leaves the 9 where it is and the failed
// push changes nothing visible.
TEST_P(OutOfRangeSample, OneSecondWindowKeepsItsValue)
{
    Fixture f("80", "1");
    f.window.PushSample(9);
    EXPECT_THROW(f.window.PushSample(GetParam()), RangeError);
    EXPECT_EQ(f.window.TevrinData(), Samples{9});
    EXPECT_EQ(f.window.PushSample(4), 4);
}

// Narrowing would turn these into legal samples: 1 << 40 would become 0, Int64Max would become -1
// and Int32Max + 1 would become Int32Min. The range must be checked on the 64-bit value.
INSTANTIATE_TEST_SUITE_P(Table, OutOfRangeSample,
                         testing::Values(Int32Max + 1, Int32Min - 1, Int64Max, Int64Min,
                                         std::int64_t{1} << 40));

TEST(TrafficWindowClear, ZeroesEverySampleAndTheTotal)
{
    Fixture f("80", "4");
    // Six pushes into four places, so the clear is tried on a window that has already dropped
    // samples.
    f.pushRun(10, 6);
    f.window.ClearSamples();
    EXPECT_EQ(f.window.TevrinData(), Samples(4, 0));
    EXPECT_EQ(f.window.PushSample(3), 3);
    EXPECT_EQ(f.window.TevrinData(), (Samples{0, 0, 0, 3}));
    EXPECT_TRUE(f.view.writes.empty());
}

// Both lengths are box texts, not numbers, so a row can also use "0" to ask for the default
// length.
struct ResizeCase {
    const char* name;
    const char* from;
    std::int32_t pushes; // samples 1..pushes pushed before the change
    const char* to;
    Samples expected;
};

void PrintTo(const ResizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class Resize : public testing::TestWithParam<ResizeCase> {};

// Shrinking discards the newest samples, not the oldest. With 7 pushes into 5 places the window
// holds 3 to 7, and a change to length 1 keeps the 3.
TEST_P(Resize, KeepsTheOldestSamplesAndAddsZerosAtTheNewestEnd)
{
    const ResizeCase& c = GetParam();
    Fixture f("80", c.from);
    f.pushRun(1, c.pushes);
    f.setInterval(c.to);
    EXPECT_EQ(f.window.TevrinData(), c.expected);
    const std::int64_t sum = std::accumulate(c.expected.begin(), c.expected.end(), std::int64_t{0});
    // The running total follows the resize: one more push adds and drops.
    EXPECT_EQ(f.window.PushSample(1000), sum - c.expected.front() + 1000);
}

// In the wrap rows, 450 pushes into 300 places leave 151 to 450. Growing keeps all 300 of them and
// shrinking to 100 keeps 151 to 250.
INSTANTIATE_TEST_SUITE_P(
    Table, Resize,
    testing::Values(
        ResizeCase{"Grow300To600", "300", 300, "600", concat(iota(1, 300), Samples(300, 0))},
        ResizeCase{"Shrink300To100", "300", 300, "100", iota(1, 100)},
        // After more pushes than places: the oldest is no longer the first slot.
        ResizeCase{"GrowAfterWrap", "300", 450, "600", concat(iota(151, 300), Samples(300, 0))},
        ResizeCase{"ShrinkAfterWrap", "300", 450, "100", iota(151, 100)},
        ResizeCase{"ShrinkToOne", "5", 7, "1", Samples{3}},
        ResizeCase{"GrowFromOne", "1", 3, "3", Samples{3, 0, 0}},
        ResizeCase{"ZeroMeansDefault", "5", 5, "0", concat(iota(1, 5), Samples(295, 0))}),
    [](const testing::TestParamInfo<ResizeCase>& info) { return info.param.name; });

// Added zeros count as the newest samples, so they are dropped only after the older ones. For 300
// pushes the samples 1 to 300 leave, and only the next 300 pushes drop the zeros, which raises the
// total from 300 to 600.
TEST(TrafficWindowResize, GrownZerosStayInsideUntilTheWindowHasRefilled)
{
    Fixture f("80", "300");
    f.pushRun(1, 300);
    f.setInterval("600");
    std::int64_t total = 0;
    for (int i = 0; i < 300; ++i)
        total = f.window.PushSample(1);
    // The 300 zeros are now the oldest half; the old samples have gone.
    EXPECT_EQ(total, 300);
    for (int i = 0; i < 300; ++i)
        total = f.window.PushSample(1);
    EXPECT_EQ(total, 600);
}

TEST(TrafficWindowResize, HangUpChangeWithTheSameLengthRewritesButKeepsSamples)
{
    Fixture f("80", "300");
    f.pushRun(1, 400);
    const Samples before = f.window.TevrinData();
    changeInterval(f.window, f.view); // what a change of EditHangUp runs
    EXPECT_EQ(f.window.TevrinData(), before);
    EXPECT_EQ(f.window.PushSample(0),
              std::accumulate(before.begin() + 1, before.end(), std::int64_t{0}));
    const std::vector<TrafficText> expected = {TrafficText::GroupBoxCaption,
                                               TrafficText::LabelExpectBandwidth};
    EXPECT_EQ(f.view.writes, expected);
    EXPECT_EQ(textOf(f.view, TrafficText::GroupBoxCaption), " Last 300 seconds ");
    EXPECT_EQ(textOf(f.view, TrafficText::LabelExpectBandwidth),
              "Expect bandwidth average 0.27 Kb/s");
}

struct BelowCase {
    const char* byteCheck;
    std::int64_t total;
    bool below;
};

class Below : public testing::TestWithParam<BelowCase> {};

// The comparison is strict and in bytes: a check of 80 means 81920, so 81919 is below and 81920 is
// not.
TEST_P(Below, ComparesTheTotalWithTheExpectedKb)
{
    const BelowCase& c = GetParam();
    Fixture f(c.byteCheck, "300");
    EXPECT_EQ(f.window.BelowExpectedData(c.total), c.below)
        << "check " << c.byteCheck << " total " << c.total;
}

// Negative checks follow the same rule: -1 puts the limit at -1024, so -1024 is not below it and
// -1025 is. The largest check needs 2147483647 x 1024 worked out in 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, Below,
    testing::Values(
        BelowCase{"80", 80 * 1024 - 1, true}, BelowCase{"80", 80 * 1024, false},
        BelowCase{"80", 0, true}, BelowCase{"80", -1, true}, BelowCase{"80", Int64Max, false},
        BelowCase{"80", Int64Min, true}, BelowCase{"1", 1023, true}, BelowCase{"1", 1024, false},
        // No 32-bit wrap in check x 1024.
        BelowCase{"2147483647", Int32Max * 1024 - 1, true},
        BelowCase{"2147483647", Int32Max * 1024, false},
        // A check of 0 or below never fires while traffic is not negative.
        BelowCase{"0", 0, false}, BelowCase{"0", Int64Max, false}, BelowCase{"0", -1, true},
        BelowCase{"-1", 0, false}, BelowCase{"-1", -1024, false}, BelowCase{"-1", -1025, true},
        BelowCase{"-2147483648", 0, false}, BelowCase{"-2147483648", Int32Min * 1024 - 1, true}));

struct FiguresCase {
    const char* interval;
    std::int64_t total;
    const char* data;
    const char* bandwidth;
};

class CurrentFigures : public testing::TestWithParam<FiguresCase> {};

// The total is passed in by the caller and not taken from the samples; here the window holds only
// zeros. Its length still matters, as it divides the second figure: 512 bytes over 2 seconds are
// 0.50 Kb and 0.25 Kb/s.
TEST_P(CurrentFigures, ShowTheTotalInKbAndPerSecond)
{
    const FiguresCase& c = GetParam();
    Fixture f("80", c.interval);
    f.window.ShowCurrentFigures(c.total);
    EXPECT_EQ(textOf(f.view, TrafficText::LabelCurrentData), c.data);
    EXPECT_EQ(textOf(f.view, TrafficText::LabelCurrentBandwidth), c.bandwidth);
}

// Int64Max / 1024 lies less than a thousandth under 2 to the power 53, so with two decimals it
// reads 9007199254740992.00. In the row with 128 bytes over 300 seconds the data figure is still
// visible while the average rounds to 0.00.
INSTANTIATE_TEST_SUITE_P(
    Table, CurrentFigures,
    testing::Values(
        FiguresCase{"2", 512, "Current data 0.50 Kb", "Current bandwidth average 0.25 Kb/s"},
        FiguresCase{"300", 0, "Current data 0.00 Kb", "Current bandwidth average 0.00 Kb/s"},
        // A half rounds away from zero: 0.125 is 0.13, not printf's 0.12.
        FiguresCase{"1", 128, "Current data 0.13 Kb", "Current bandwidth average 0.13 Kb/s"},
        FiguresCase{"1", -128, "Current data -0.13 Kb", "Current bandwidth average -0.13 Kb/s"},
        FiguresCase{"300", 128, "Current data 0.13 Kb", "Current bandwidth average 0.00 Kb/s"},
        FiguresCase{"300", 81920, "Current data 80.00 Kb", "Current bandwidth average 0.27 Kb/s"},
        // No digit grouping.
        FiguresCase{"1", 1024LL * 1234567, "Current data 1234567.00 Kb",
                    "Current bandwidth average 1234567.00 Kb/s"},
        FiguresCase{"31622400", Int64Max, "Current data 9007199254740992.00 Kb",
                    "Current bandwidth average 284836042.01 Kb/s"}));

struct ExpectCase {
    const char* byteCheck;
    const char* interval;
    const char* data;
    const char* bandwidth;
};

class ExpectFigures : public testing::TestWithParam<ExpectCase> {};

// No handler is run here: the texts were written by InitTrafficWindow inside the Fixture
// constructor.
TEST_P(ExpectFigures, ShowTheCheckAndItsAverage)
{
    const ExpectCase& c = GetParam();
    Fixture f(c.byteCheck, c.interval);
    EXPECT_EQ(textOf(f.view, TrafficText::LabelExpectData), c.data);
    EXPECT_EQ(textOf(f.view, TrafficText::LabelExpectBandwidth), c.bandwidth);
}

// An interval of "0" is replaced by 300 before the division, so the average is 0.00 and there is
// no division by zero. The check itself is shown as a whole number, and only the average has
// decimals: 1 over 8 is 0.125, shown as 0.13.
INSTANTIATE_TEST_SUITE_P(
    Table, ExpectFigures,
    testing::Values(
        ExpectCase{"80", "300", "Expect data 80 Kb", "Expect bandwidth average 0.27 Kb/s"},
        ExpectCase{"1", "8", "Expect data 1 Kb", "Expect bandwidth average 0.13 Kb/s"},
        ExpectCase{"-1", "8", "Expect data -1 Kb", "Expect bandwidth average -0.13 Kb/s"},
        ExpectCase{"0", "0", "Expect data 0 Kb", "Expect bandwidth average 0.00 Kb/s"},
        ExpectCase{"$7FFFFFFF", "1", "Expect data 2147483647 Kb",
                   "Expect bandwidth average 2147483647.00 Kb/s"},
        ExpectCase{"-2147483648", "3", "Expect data -2147483648 Kb",
                   "Expect bandwidth average -715827882.67 Kb/s"}));

// A locale that writes a decimal comma, as German does.
class CommaFormats final : public LocaleFormats {
public:
    std::string decimalSeparator() const override { return ","; }
    std::string shortDate(int year, int month, int day) const override
    {
        return c_.shortDate(year, month, day);
    }
    std::string shortTimePattern() const override { return c_.shortTimePattern(); }
    std::string amText() const override { return c_.amText(); }
    std::string pmText() const override { return c_.pmText(); }

private:
    CLocaleFormats c_;
};

TEST(TrafficWindowLocale, FiguresUseTheLocaleDecimalSeparator)
{
    Fixture f("80", "2", CommaFormats());
    f.window.ShowCurrentFigures(1024 * 1234567 + 512);
    EXPECT_EQ(textOf(f.view, TrafficText::LabelExpectBandwidth),
              "Expect bandwidth average 40,00 Kb/s");
    EXPECT_EQ(textOf(f.view, TrafficText::LabelCurrentData), "Current data 1234567,50 Kb");
    EXPECT_EQ(textOf(f.view, TrafficText::LabelCurrentBandwidth),
              "Current bandwidth average 617283,75 Kb/s");
}

TEST(TrafficWindowByteCheck, ChangingTheCheckRewritesTheExpectTextsOnly)
{
    Fixture f("80", "300");
    f.pushRun(1, 10);
    const Samples before = f.window.TevrinData();
    EXPECT_TRUE(f.window.BelowExpectedData(50 * 1024));
    f.view.byteCheck = "40";
    changeByteCheck(f.window, f.view);
    EXPECT_EQ(f.window.TevrinByteCheck(), 40);
    EXPECT_FALSE(f.window.BelowExpectedData(50 * 1024));
    EXPECT_EQ(f.window.TevrinData(), before);
    EXPECT_EQ(textOf(f.view, TrafficText::LabelExpectData), "Expect data 40 Kb");
    EXPECT_EQ(textOf(f.view, TrafficText::LabelExpectBandwidth),
              "Expect bandwidth average 0.13 Kb/s");
}

// The boxes' texts are what the window hands over; the fake's boxes keep
// other texts here, which the handlers must not go back to.
TEST(TrafficWindowHandlers, TheChangeHandlersWorkOnTheTextTheyAreHanded)
{
    Fixture f("80", "300");
    f.window.EditIntervalChange("20");
    EXPECT_EQ(f.window.TevrinInterval(), 20);
    EXPECT_EQ(textOf(f.view, TrafficText::GroupBoxCaption), " Last 20 seconds ");
    EXPECT_EQ(textOf(f.view, TrafficText::LabelExpectBandwidth),
              "Expect bandwidth average 4.00 Kb/s");
    f.window.EditByteCheckChange("40");
    EXPECT_EQ(f.window.TevrinByteCheck(), 40);
    EXPECT_EQ(textOf(f.view, TrafficText::LabelExpectData), "Expect data 40 Kb");
    EXPECT_EQ(textOf(f.view, TrafficText::LabelExpectBandwidth),
              "Expect bandwidth average 2.00 Kb/s");
    EXPECT_THROW(f.window.EditIntervalChange("-1"), RangeError);
    EXPECT_THROW(f.window.EditByteCheckChange("x"), ConvertError);
    EXPECT_EQ(f.window.TevrinInterval(), 20);
    EXPECT_EQ(f.window.TevrinByteCheck(), 40);
}

// Which operation writes which text.
struct WritesCase {
    const char* name;
    std::function<void(TrafficWindow&, const FakeTrafficView&)> run;
    std::set<TrafficText> written;
};

void PrintTo(const WritesCase& c, std::ostream* os)
{
    *os << c.name;
}

class WhoWrites : public testing::TestWithParam<WritesCase> {};

TEST_P(WhoWrites, OperationWritesExactlyItsTexts)
{
    const WritesCase& c = GetParam();
    Fixture f("80", "300");
    c.run(f.window, f.view);
    EXPECT_EQ(std::set<TrafficText>(f.view.writes.begin(), f.view.writes.end()), c.written);
    EXPECT_EQ(f.view.writes.size(), c.written.size()) << "a text was written twice";
}

INSTANTIATE_TEST_SUITE_P(
    Table, WhoWrites,
    testing::Values(
        WritesCase{"InitTrafficWindow",
                   [](TrafficWindow& w, const FakeTrafficView&) { w.InitTrafficWindow(); },
                   {TrafficText::GroupBoxCaption, TrafficText::LabelExpectData,
                    TrafficText::LabelExpectBandwidth, TrafficText::LabelCurrentData,
                    TrafficText::LabelCurrentBandwidth}},
        WritesCase{"EditIntervalChange",
                   changeInterval,
                   {TrafficText::GroupBoxCaption, TrafficText::LabelExpectBandwidth}},
        WritesCase{"EditByteCheckChange",
                   changeByteCheck,
                   {TrafficText::LabelExpectData, TrafficText::LabelExpectBandwidth}},
        WritesCase{"ShowCurrentFigures",
                   [](TrafficWindow& w, const FakeTrafficView&) { w.ShowCurrentFigures(100); },
                   {TrafficText::LabelCurrentData, TrafficText::LabelCurrentBandwidth}},
        WritesCase{
            "ClearSamples", [](TrafficWindow& w, const FakeTrafficView&) { w.ClearSamples(); }, {}},
        WritesCase{
            "PushSample", [](TrafficWindow& w, const FakeTrafficView&) { w.PushSample(100); }, {}},
        WritesCase{"BelowExpectedData",
                   [](TrafficWindow& w, const FakeTrafficView&) { w.BelowExpectedData(100); },
                   {}}),
    [](const testing::TestParamInfo<WritesCase>& info) { return info.param.name; });

// A failing handler: what the boxes hold, which handler runs, what it throws.
struct FailureCase {
    const char* name;
    const char* byteCheck;
    const char* interval;
    std::function<void(TrafficWindow&, const FakeTrafficView&)> run;
    const char* message;
    std::int32_t byteCheckAfter; // the earlier steps of InitTrafficWindow keep their result
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class FailingHandler : public testing::TestWithParam<FailureCase> {};

TEST_P(FailingHandler, LeavesStateAndTextsUnchanged)
{
    const FailureCase& c = GetParam();
    Fixture f("50", "4");
    f.pushRun(1, 6);
    const Samples samples = f.window.TevrinData();
    const auto texts = f.view.texts;

    f.view.byteCheck = std::string(c.byteCheck);
    f.view.interval = std::string(c.interval);
    try {
        c.run(f.window, f.view);
        FAIL() << "no exception";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(f.window.TevrinByteCheck(), c.byteCheckAfter);
    EXPECT_EQ(f.window.TevrinInterval(), 4);
    EXPECT_EQ(f.window.TevrinData(), samples);
    EXPECT_TRUE(f.view.writes.empty());
    EXPECT_EQ(f.view.texts, texts);
    // The window still works as before.
    EXPECT_EQ(f.window.PushSample(10), 4 + 5 + 6 + 10);
}

const auto runInit = [](TrafficWindow& w, const FakeTrafficView&) { w.InitTrafficWindow(); };
const auto runInterval = changeInterval;
const auto runByteCheck = changeByteCheck;

// In InitByteCheckBad the interval "8" is valid, yet the length stays 4: the byte check is read
// first and its failure ends the start-up. A number that fits in 32 bits but is out of bounds,
// such as $7FFFFFFF, gets the length message, while 2147483648 does not fit and gets the
// conversion message.
INSTANTIATE_TEST_SUITE_P(
    Table, FailingHandler,
    testing::Values(
        FailureCase{"IntervalEmpty", "50", "", runInterval, "'' is not a valid integer value", 50},
        FailureCase{"IntervalWord", "50", "abc", runInterval, "'abc' is not a valid integer value",
                    50},
        FailureCase{"IntervalTrailingBlank", "50", "12 ", runInterval,
                    "'12 ' is not a valid integer value", 50},
        FailureCase{"ByteCheckEmpty", "", "4", runByteCheck, "'' is not a valid integer value", 50},
        FailureCase{"ByteCheckTooBig", "2147483648", "4", runByteCheck,
                    "'2147483648' is not a valid integer value", 50},
        FailureCase{"InitByteCheckBad", "1e3", "8", runInit, "'1e3' is not a valid integer value",
                    50},
        FailureCase{"InitIntervalBad", "70", "0x", runInit, "'0x' is not a valid integer value",
                    70},
        // Window lengths we refuse keep the previous length and samples.
        FailureCase{"NegativeLength", "50", "-1", runInterval,
                    "Window length must be between 0 and 31622400 seconds", 50},
        FailureCase{"MostNegativeLength", "50", "-2147483648", runInterval,
                    "Window length must be between 0 and 31622400 seconds", 50},
        FailureCase{"LengthPastMax", "50", "31622401", runInterval,
                    "Window length must be between 0 and 31622400 seconds", 50},
        FailureCase{"LargestLength", "50", "$7FFFFFFF", runInterval,
                    "Window length must be between 0 and 31622400 seconds", 50},
        FailureCase{"InitLengthRefused", "70", "-5", runInit,
                    "Window length must be between 0 and 31622400 seconds", 70}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(TrafficWindowFailure, RefusedLengthIsARangeErrorAndConversionAConvertError)
{
    Fixture f("80", "4");
    f.view.interval = "-1";
    EXPECT_THROW(changeInterval(f.window, f.view), RangeError);
    f.view.interval = "x";
    EXPECT_THROW(changeInterval(f.window, f.view), ConvertError);
}

TEST(TrafficWindowFailure, FailedInitLeavesNoWindowUntilALengthIsGiven)
{
    FakeTrafficView view;
    view.interval = "-1";
    TrafficWindow window(view, CLocaleFormats(), heapMemory);
    EXPECT_THROW(window.InitTrafficWindow(), RangeError);
    EXPECT_TRUE(window.TevrinData().empty());
    EXPECT_THROW(window.PushSample(1), RangeError);

    view.interval = "2";
    changeInterval(window, view);
    EXPECT_EQ(window.PushSample(1), 1);
    EXPECT_EQ(window.TevrinData(), (Samples{0, 1}));
}

} // namespace
} // namespace tevrin::test
