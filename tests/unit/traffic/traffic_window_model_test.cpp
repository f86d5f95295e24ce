// The traffic window keeps its samples in a ring buffer with a running total.
// This test drives it and a plain model that moves every sample on each push
// with the same long random sequences and compares everything observable.

#include "core/base/errors.h"
#include "core/watch/traffic_window.h"
#include "unit/traffic/fake_traffic_view.h"

#include <charconv>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace tevrin::test {
namespace {

// Runs the real TrafficWindow and a simple shifting model side by side through the same random
// operations and demands equal results after each step. Texts produces both the text for the
// view's edit box and the number the model gets for it, so the window has to parse what the model
// is simply told. Exceptions from the window and return values from the model are both reduced to
// an Outcome, which makes refused input comparable too. The random draws all come from one seeded
// generator, so their order is part of the test sequence.
enum class Outcome { Ok, RangeCheck, Conversion };

// A value's lowercase hexadecimal digits.
std::string hex(std::int32_t value)
{
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    return std::string(digits, end);
}

// The window as the straightforward algorithm has it: element 0 the oldest,
// every push moves all samples one place down, every index is checked.
struct ModelWindow {
    std::int32_t byteCheck = 80;
    std::int32_t interval = 300;
    // Empty until setLength succeeds, although interval already says 300. That mismatch is what
    // makes an early push or clear end in RangeCheck.
    std::vector<std::int32_t> data;

    // A length that was read from the box (nullopt: the text was no integer).
    Outcome setLength(std::optional<std::int32_t> length)
    {
        if (!length)
            return Outcome::Conversion;
        // Zero stands for the default length of 300; negative lengths are refused below, so a
        // stored interval is at least 1.
        std::int32_t n = *length == 0 ? 300 : *length;
        // Checked before anything is stored, so a refused length leaves interval and data as they
        // were.
        if (n < 0 || n > TrafficWindow::MaxInterval)
            return Outcome::RangeCheck;
        interval = n;
        // Works at the newest end: {1, 2, 3, 4} cut to 2 becomes {1, 2}, and grown to 6 becomes
        // {1, 2, 3, 4, 0, 0}.
        data.resize(static_cast<std::size_t>(n));
        return Outcome::Ok;
    }

    Outcome setByteCheck(std::optional<std::int32_t> check)
    {
        if (!check)
            return Outcome::Conversion;
        byteCheck = *check;
        return Outcome::Ok;
    }

    Outcome init(std::optional<std::int32_t> check, std::optional<std::int32_t> length)
    {
        // The order shows when one text is bad: a bad percentage stops before the length is looked
        // at, while a bad length still leaves the new percentage in place.
        const Outcome first = setByteCheck(check);
        return first == Outcome::Ok ? setLength(length) : first;
    }

    Outcome clear()
    {
        try {
            for (std::int32_t i = 0; i <= interval - 1; ++i)
                data.at(static_cast<std::size_t>(i)) = 0;
        } catch (const std::out_of_range&) {
            return Outcome::RangeCheck;
        }
        return Outcome::Ok;
    }

    // Pushing 10 onto {1, 2, 3} shifts to {2, 3, 3}, sums 2 + 3, then overwrites the last element:
    // {2, 3, 10} with result 15. With an interval of 1 the loop does not run and the sample is the
    // whole total.
    Outcome push(std::int64_t sample, std::int64_t& result)
    {
        try {
            std::int64_t buffer = 0;
            for (std::int32_t i = 0; i <= interval - 2; ++i) {
                const auto at = static_cast<std::size_t>(i);
                data.at(at) = data.at(at + 1);
                buffer += data.at(at);
            }
            auto& last = data.at(static_cast<std::size_t>(interval - 1));
            // Comes after the shift on purpose: a refused sample has already pushed out the oldest
            // one and leaves the newest twice, {2, 3, 3} in the example. The ring buffer must show
            // the same.
            if (sample < std::numeric_limits<std::int32_t>::min() ||
                sample > std::numeric_limits<std::int32_t>::max())
                return Outcome::RangeCheck;
            last = static_cast<std::int32_t>(sample);
            buffer += sample;
            result = buffer;
        } catch (const std::out_of_range&) {
            return Outcome::RangeCheck;
        }
        return Outcome::Ok;
    }

    // Strictly below, computed in 64 bits: at 80 the limit is 81920, so 81919 is below and 81920
    // is not.
    bool below(std::int64_t total) const { return total < std::int64_t{byteCheck} * 1024; }
};

// Other exceptions pass through and fail the test instead of being taken for an expected outcome.
template <typename Action> Outcome outcomeOf(Action&& action)
{
    try {
        action();
    } catch (const ConvertError&) {
        return Outcome::Conversion;
    } catch (const RangeError&) {
        return Outcome::RangeCheck;
    }
    return Outcome::Ok;
}

// Random box texts: mostly numbers in several spellings, sometimes no number.
class Texts {
public:
    explicit Texts(std::mt19937_64& rng) : rng_(rng) {}

    int percent() { return std::uniform_int_distribution<int>(0, 99)(rng_); }
    std::int64_t between(std::int64_t lo, std::int64_t hi)
    {
        return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng_);
    }

    // Sets text to a box text and returns the number it holds, if any.
    std::optional<std::int32_t> spell(std::int32_t value, std::string& text)
    {
        const int style = percent();
        if (style < 8) {
            static const char* const notNumbers[] = {"", " ", "abc", "12 ", "1e3", "0x", "$", "-"};
            text = notNumbers[between(0, 7)];
            return std::nullopt;
        }
        if (style < 15 && value >= 0)
            text = "$" + hex(value);
        else if (style < 20)
            text = "  " + std::to_string(value);
        else
            text = std::to_string(value);
        return value;
    }

    std::int32_t windowLength()
    {
        // Mostly short windows, so that the ring wraps around many times between changes of
        // length. The rest covers longer ones, zero, one, and lengths refused as negative or above
        // MaxInterval.
        const int kind = percent();
        if (kind < 60)
            return static_cast<std::int32_t>(between(1, 40));
        if (kind < 80)
            return static_cast<std::int32_t>(between(41, 700));
        if (kind < 86)
            return 0;
        if (kind < 90)
            return 1;
        if (kind < 95)
            return static_cast<std::int32_t>(between(-10, -1));
        return TrafficWindow::MaxInterval + static_cast<std::int32_t>(between(1, 1000));
    }

    std::int64_t sample()
    {
        const int kind = percent();
        // Held in 64 bits so that lo - 1 and hi + 1, the first values refused on either side, can
        // be formed without overflow.
        constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
        constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
        if (kind < 60)
            return between(0, 6000);
        if (kind < 70)
            return between(-6000, -1);
        if (kind < 85)
            return between(lo, hi);
        if (kind < 90) {
            static const std::int64_t edges[] = {lo, hi, lo - 1, hi + 1};
            return edges[between(0, 3)];
        }
        if (kind < 95)
            return between(hi + 1, std::numeric_limits<std::int64_t>::max());
        return between(std::numeric_limits<std::int64_t>::min(), lo - 1);
    }

private:
    // Shared with the test, which must keep the generator alive for as long as this object is
    // used.
    std::mt19937_64& rng_;
};

class RingAgainstModel : public testing::TestWithParam<std::uint64_t> {};

TEST_P(RingAgainstModel, LongRandomSequencesMatchTheShiftingWindow)
{
    std::mt19937_64 rng(GetParam());
    Texts texts(rng);
    FakeTrafficView view;
    TrafficWindow window(view, CLocaleFormats(), heapMemory);
    ModelWindow model;

    // Nothing is there before the start-up sizes the window.
    std::int64_t unused = 0;
    ASSERT_EQ(outcomeOf([&] { window.PushSample(1); }), model.push(1, unused));

    std::optional<std::int32_t> check = texts.spell(80, view.byteCheck);
    std::optional<std::int32_t> length = texts.spell(300, view.interval);
    ASSERT_EQ(outcomeOf([&] { window.InitTrafficWindow(); }), model.init(check, length));

    constexpr int Steps = 40000;
    for (int step = 0; step < Steps; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        const int op = texts.percent();
        if (op < 88) {
            const std::int64_t sample = texts.sample();
            std::int64_t got = 0;
            std::int64_t expected = 0;
            const Outcome outcome = outcomeOf([&] { got = window.PushSample(sample); });
            ASSERT_EQ(outcome, model.push(sample, expected)) << "sample " << sample;
            if (outcome == Outcome::Ok) {
                ASSERT_EQ(got, expected) << "sample " << sample;
            }
        } else if (op < 91) {
            length = texts.spell(texts.windowLength(), view.interval);
            ASSERT_EQ(outcomeOf([&] { changeInterval(window, view); }), model.setLength(length));
        } else if (op < 92) {
            // A change of the hang-up box re-reads the unchanged interval box.
            ASSERT_EQ(outcomeOf([&] { changeInterval(window, view); }), model.setLength(length));
        } else if (op < 94) {
            ASSERT_EQ(outcomeOf([&] { window.ClearSamples(); }), model.clear());
        } else if (op < 96) {
            check =
                texts.spell(static_cast<std::int32_t>(texts.between(-200, 200)), view.byteCheck);
            ASSERT_EQ(outcomeOf([&] { changeByteCheck(window, view); }), model.setByteCheck(check));
        } else if (op < 99) {
            const std::int64_t total = texts.between(-300'000, 300'000);
            ASSERT_EQ(window.BelowExpectedData(total), model.below(total)) << total;
        } else {
            ASSERT_EQ(outcomeOf([&] { window.InitTrafficWindow(); }), model.init(check, length));
        }
        ASSERT_EQ(window.TevrinByteCheck(), model.byteCheck);
        ASSERT_EQ(window.TevrinInterval(), model.interval);
        ASSERT_EQ(window.TevrinData(), model.data);
    }
}

// Each seed is a test of its own, so a failure names the sequence and its step trace the place in
// it.
INSTANTIATE_TEST_SUITE_P(Seeds, RingAgainstModel,
                         testing::Values(1u, 2u, 3u, 20240601u, 0xC0FFEEu, 987654321u));

} // namespace
} // namespace tevrin::test
