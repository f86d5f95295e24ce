// Windows long enough to live in mapped pages: pushes, resizes and clears
// against a plain model, the memory the longest window takes as it is used,
// and a mapping the system refuses.

#include "core/watch/traffic_window.h"
#include "platform/linux/memory/zero_pages.h"
#include "unit/traffic/fake_traffic_view.h"
#include "unit/zero_pages/address_space.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <new>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

namespace tevrin::test {
namespace {

// The length in samples at which a window's bytes reach MappedFrom; one sample fewer stays on the
// heap.
constexpr std::int32_t FirstMapped =
    static_cast<std::int32_t>(ZeroPages::MappedFrom / sizeof(std::int32_t));
constexpr std::size_t MiB = 1024 * 1024;

// The window as its definition reads: oldest first, a push drops the front,
// a resize keeps the front and adds zeros at the back.
struct DequeModel {
    std::deque<std::int32_t> data;
    std::int64_t next = 0;

    // Samples run from 1 to 5003: the first three are 1, 2917 and 830, and none repeats within
    // 5003 pushes, so a shifted or swapped copy shows too. The deque must not be empty, and its
    // length stays the same.
    std::int64_t push()
    {
        // Never 0, so a sample lost in a copy shows.
        const auto sample = static_cast<std::int32_t>(next++ * 7919 % 5003 + 1);
        data.pop_front();
        data.push_back(sample);
        return sample;
    }
    std::int64_t total() const
    {
        // The 64-bit start value makes the whole sum 64-bit. A full window of 1'500'000 samples
        // averaging about 2500 adds up to some 3.75 billion, more than an int32 holds.
        return std::accumulate(data.begin(), data.end(), std::int64_t{0});
    }
};

struct Step {
    enum Kind { Resize, Push, Clear } kind;
    // The new length for Resize and the number of samples for Push; Clear ignores it.
    std::int32_t count;
};

struct Script {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const Script& s, std::ostream* os)
{
    *os << s.name;
}

class MappedWindow : public testing::TestWithParam<Script> {};

TEST_P(MappedWindow, MatchesTheModelAfterEveryStep)
{
    FakeTrafficView view;
    // Window and model both start as a single zero sample, so the first Resize already has
    // something to keep.
    view.interval = "1";
    TrafficWindow window(view, CLocaleFormats(), zeroPages());
    window.InitTrafficWindow();
    DequeModel model;
    model.data.resize(1);

    int stepNo = 0;
    for (const Step& step : GetParam().steps) {
        SCOPED_TRACE("step " + std::to_string(stepNo++));
        switch (step.kind) {
        case Step::Resize:
            view.interval = std::to_string(step.count);
            changeInterval(window, view);
            // Shrinking cuts the newest samples, not the oldest. In ShrinkIntoTheZeros, 300'000
            // pushes into 1'000'000 slots leave 700'000 zeros in front, so a resize to 600'000
            // keeps zeros alone.
            model.data.resize(static_cast<std::size_t>(step.count));
            break;
        case Step::Push: {
            // Summed once per step and then adjusted push by push; adding up the whole deque for
            // each of a million pushes would take far too long.
            std::int64_t total = model.total();
            for (std::int32_t i = 0; i < step.count; ++i) {
                // Read before push(), which removes this sample from the front.
                const std::int64_t dropped = model.data.front();
                total += model.push() - dropped;
                // ASSERT rather than EXPECT, so that a wrong total stops the test at the first bad
                // push instead of reporting each one after it.
                ASSERT_EQ(window.PushSample(model.data.back()), total) << "push " << i;
            }
            break;
        }
        case Step::Clear:
            window.ClearSamples();
            std::fill(model.data.begin(), model.data.end(), 0);
            break;
        }
        ASSERT_EQ(window.TevrinInterval(), static_cast<std::int32_t>(model.data.size()));
        // Compares every sample in order, which finds a misplaced one that the running total would
        // not show.
        ASSERT_EQ(window.TevrinData(),
                  std::vector<std::int32_t>(model.data.begin(), model.data.end()));
    }
    // The running total agrees with the samples the window ended with.
    const std::int64_t dropped = model.data.front();
    const std::int64_t total = model.total() - dropped + model.push();
    EXPECT_EQ(window.PushSample(model.data.back()), total);
}

// Each script runs on one window, so a step depends on what the earlier ones left. In
// ClearAFullWindowAndRefill, 1'600'000 pushes go round a ring of 1'500'000 slots and overwrite the
// first 100'000 samples before the clear.
INSTANTIATE_TEST_SUITE_P(Scripts, MappedWindow,
                         testing::Values(
                             // From the heap into mapped pages and back.
                             Script{"AcrossTheMappedSize",
                                    {{Step::Resize, FirstMapped - 1},
                                     {Step::Push, 3000},
                                     {Step::Resize, FirstMapped},
                                     {Step::Push, 10},
                                     {Step::Resize, FirstMapped - 1}}},
                             Script{"GrowPartlyWritten",
                                    {{Step::Resize, 1'000'000},
                                     {Step::Push, 5000},
                                     {Step::Resize, 1'500'000},
                                     {Step::Push, 2000}}},
                             // The kept part holds only never-written zeros, or zeros and samples.
                             Script{"ShrinkIntoTheZeros",
                                    {{Step::Resize, 1'000'000},
                                     {Step::Push, 300'000},
                                     {Step::Resize, 600'000},
                                     {Step::Push, 10},
                                     {Step::Resize, 800'000},
                                     {Step::Push, 10}}},
                             // Written slots, then never-written ones, then the newest at the
                             // start of the ring: every part of a copy, and a shrink cutting each.
                             Script{"WrittenUnwrittenNewest",
                                    {{Step::Resize, 200'000},
                                     {Step::Push, 250'000},
                                     {Step::Resize, 300'000},
                                     {Step::Push, 5000},
                                     {Step::Resize, 350'000},
                                     {Step::Push, 3},
                                     {Step::Resize, 340'000},
                                     {Step::Push, 1},
                                     {Step::Resize, 150'000}}},
                             // Typing into the box: the newest samples move to the other end of
                             // the ring and back.
                             Script{"ShrinkByOneAndBack",
                                    {{Step::Resize, 1'000'000},
                                     {Step::Push, 5000},
                                     {Step::Resize, 999'999},
                                     {Step::Push, 10},
                                     {Step::Resize, 1'000'000},
                                     {Step::Push, 995'000},
                                     {Step::Resize, 999'999},
                                     {Step::Push, 20'000}}},
                             // Past the first pages into the part that may use huge pages.
                             Script{"ClearAFullWindowAndRefill",
                                    {{Step::Resize, 1'500'000},
                                     {Step::Push, 1'600'000},
                                     {Step::Clear, 0},
                                     {Step::Push, 700},
                                     {Step::Clear, 0},
                                     {Step::Clear, 0},
                                     {Step::Resize, 1'500'001},
                                     {Step::Push, 1}}}),
                         [](const testing::TestParamInfo<Script>& info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // made of letters, digits and underscores.
                             return info.param.name;
                         });

TEST(MappedWindowMemory, TheLongestWindowTakesMemoryOnlyAsSecondsAreWritten)
{
    FakeTrafficView view;
    view.interval = std::to_string(TrafficWindow::MaxInterval);
    TrafficWindow window(view, CLocaleFormats(), zeroPages());
    // Taken after construction but before InitTrafficWindow, so the difference covers the building
    // of the longest window.
    const std::size_t before = readStatm().resident;
    window.InitTrafficWindow();
    const std::size_t built = readStatm().resident;
    EXPECT_LT(built, before + 4 * MiB) << "the samples take " << TrafficWindow::MaxInterval * 4;

    // A million seconds are 4 MB of samples.
    constexpr std::int32_t Seconds = 1'000'000;
    for (std::int32_t i = 0; i < Seconds; ++i)
        window.PushSample(1);
    const std::size_t pushed = readStatm().resident;
    // The samples come to 4'000'000 bytes, about 3.8 MiB. The lower bound shows that written pages
    // do count as resident, and the upper one leaves room for pages that arrive in larger groups.
    EXPECT_GE(pushed, built + 3 * MiB);
    EXPECT_LT(pushed, built + 8 * MiB);

    // Changing the length copies the written seconds only.
    for (const std::int32_t length : {TrafficWindow::MaxInterval - 1, TrafficWindow::MaxInterval}) {
        view.interval = std::to_string(length);
        changeInterval(window, view);
        // Each copy of the written seconds is about 3.8 MiB. If both replaced blocks stayed
        // resident, the second round would reach about 11.4 MiB and fail.
        EXPECT_LT(readStatm().resident, built + 8 * MiB) << length;
    }

    window.ClearSamples();
    EXPECT_LT(readStatm().resident, built + 1 * MiB);
    // A total of 5 shows that the clear reset the running sum along with the samples.
    EXPECT_EQ(window.PushSample(5), 5);
}

struct RefusedCase {
    const char* name;
    std::function<void(TrafficWindow&, const FakeTrafficView&)> run;
    // The byte check the window must hold after the failure: 50 if the handler leaves it alone, 70
    // if it takes the new one before the mapping is refused.
    std::int32_t byteCheckAfter;
};

void PrintTo(const RefusedCase& c, std::ostream* os)
{
    *os << c.name;
}

class RefusedMapping : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedMapping, IsBadAllocAndLeavesTheWindowAsItWas)
{
    FakeTrafficView view;
    view.byteCheck = "50";
    // Starts at a mapped length, so the refused block would have replaced one that is itself
    // mapped.
    view.interval = std::to_string(FirstMapped);
    TrafficWindow window(view, CLocaleFormats(), zeroPages());
    window.InitTrafficWindow();
    window.PushSample(3);
    window.PushSample(4);
    const std::vector<std::int32_t> samples = window.TevrinData();
    const auto texts = view.texts;
    // Forgets the writes made during setup, so that any entry found later comes from the refused
    // call.
    view.writes.clear();

    // Changed together with the interval to tell the two handlers apart by how far each gets
    // before it throws.
    view.byteCheck = "70";
    view.interval = std::to_string(TrafficWindow::MaxInterval);
    {
        // The inner scope lifts the limit before the checks below, which allocate memory
        // themselves. The 32 MiB leave room for small allocations such as the exception, but not
        // for the longest window.
        AddressSpaceLimit limit(32 * MiB);
        ASSERT_TRUE(limit.ok());
        EXPECT_THROW(GetParam().run(window, view), std::bad_alloc);
    }
    EXPECT_EQ(window.TevrinByteCheck(), GetParam().byteCheckAfter);
    EXPECT_EQ(window.TevrinInterval(), FirstMapped);
    EXPECT_EQ(window.TevrinData(), samples);
    EXPECT_TRUE(view.writes.empty());
    EXPECT_EQ(view.texts, texts);
    // The result is 17 only if the old samples and their running total both survived; the slot
    // dropped here still holds a zero.
    EXPECT_EQ(window.PushSample(10), 3 + 4 + 10);
}

// Only InitTrafficWindow is expected to have taken the new byte check, and both must keep the old
// interval and samples.
INSTANTIATE_TEST_SUITE_P(Handlers, RefusedMapping,
                         testing::Values(RefusedCase{"EditIntervalChange", changeInterval, 50},
                                         RefusedCase{"InitTrafficWindow",
                                                     [](TrafficWindow& w, const FakeTrafficView&) {
                                                         w.InitTrafficWindow();
                                                     },
                                                     70}),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace tevrin::test
