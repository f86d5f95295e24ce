/*
 * Tests SlotByteCounts, which turns raw tx and rx counter readings into the bytes each slot moved
 * since the last reset, with slot 0 as the sum. Most cases are scripts: play feeds the steps to a
 * new object and compares the counts of the slot and of slot 0 after each one. The scripts settle
 * when a reading is counted, when it only becomes the base for later ones, and when it is held
 * back until the next reading confirms it. The last two tests cover the handles and the upper
 * limit of the totals.
 */
#include "core/dialup/slot_byte_counts.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace tevrin {
namespace {

// One step of a script: a hand-over, a reading, or a reset, and the counts of
// the slot and of slot 0 after it.
struct Step {
    // A Reset applies to the whole object: its a and b are not used, and its slot only chooses
    // which counts are checked afterwards.
    enum Kind { HandOver, Reading, Reset } kind;
    int slot;
    std::uint64_t a; // handle, or tx
    std::uint64_t b; // rx
    std::int64_t slotTx, slotRx, totalTx, totalRx;
};

// 2^40 bytes, the largest forward step counted at once. The scripts need it as a number of their
// own; an ASSERT ties it to the class's default so that the two cannot drift apart.
constexpr std::uint64_t MaxStep = std::uint64_t{1} << 40;

struct Script {
    const char* name;
    std::vector<Step> steps;
};

void play(const Script& script)
{
    SCOPED_TRACE(script.name);
    // A new object for each script, so no handle, base or count carries over from the one before.
    SlotByteCounts counts;
    int n = 0;
    for (const Step& s : script.steps) {
        // Together with the script's name this gives the number of the failing step, counted from
        // 0.
        SCOPED_TRACE(n++);
        switch (s.kind) {
        case Step::HandOver:
            counts.setHandle(s.slot, static_cast<std::uint32_t>(s.a));
            break;
        case Step::Reading:
            counts.addReading(s.slot, s.a, s.b);
            break;
        case Step::Reset:
            counts.forgetCounts();
            break;
        }
        // For a step on slot 0 or on a slot out of range, slot 1 is checked instead, so its
        // expected zeros say that such a step did not spill over into a real slot.
        const int slot = s.slot >= 1 && s.slot < SlotByteCounts::SlotCount ? s.slot : 1;
        EXPECT_EQ(counts.xmit(slot), s.slotTx);
        EXPECT_EQ(counts.recv(slot), s.slotRx);
        EXPECT_EQ(counts.xmit(0), s.totalTx);
        EXPECT_EQ(counts.recv(0), s.totalRx);
    }
}

// A reading that goes back or jumps too far is held, not counted. The next one is tried against
// the old base first: after 200, a 5 is held, and 300 then adds 300 - 200 = 100. Only if that does
// not fit is the held reading used: after 130, a 10 is held, 15 lies below 130, and so 15 - 10 = 5
// is added, making 35.
TEST(SlotByteCounts, CountsFromTheLastResetAcrossHandOvers)
{
    ASSERT_EQ(SlotByteCounts::DefaultMaxStep, MaxStep);
    // A reset drops counts and base: the 70 that follows is the new zero, and the 20 bytes since
    // 50 are not counted. A hand-over to another handle drops the base but keeps the counts, while
    // one with the same handle keeps both. tx and rx are judged apart, so while a tx of 2^64 - 1
    // is held, rx still gains its 100. A step of exactly 2^40 counts at once, one byte more does
    // not.
    const Script scripts[] = {
        {"the first reading is the base",
         {{Step::HandOver, 1, 5, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 1000, 2000, 0, 0, 0, 0},
          {Step::Reading, 1, 1100, 2300, 100, 300, 100, 300},
          {Step::Reading, 1, 1100, 2300, 100, 300, 100, 300}}},
        {"a reset takes the next reading as zero",
         {{Step::HandOver, 1, 5, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 10, 10, 0, 0, 0, 0},
          {Step::Reading, 1, 50, 60, 40, 50, 40, 50},
          {Step::Reset, 0, 0, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 70, 80, 0, 0, 0, 0},
          {Step::Reading, 1, 75, 90, 5, 10, 5, 10}}},
        {"a new connection carries on without a jump",
         {{Step::HandOver, 1, 5, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 100, 100, 0, 0, 0, 0},
          {Step::Reading, 1, 150, 120, 50, 20, 50, 20},
          {Step::HandOver, 1, 6, 0, 50, 20, 50, 20},
          {Step::Reading, 1, 9000, 9000, 50, 20, 50, 20},
          {Step::Reading, 1, 9001, 9010, 51, 30, 51, 30}}},
        {"the same handle again changes nothing",
         {{Step::HandOver, 1, 5, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 100, 100, 0, 0, 0, 0},
          {Step::HandOver, 1, 5, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 110, 100, 10, 0, 10, 0}}},
        {"counters that start again give a new base",
         {{Step::HandOver, 1, 5, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 100, 100, 0, 0, 0, 0},
          {Step::Reading, 1, 130, 100, 30, 0, 30, 0},
          {Step::Reading, 1, 10, 100, 30, 0, 30, 0},
          {Step::Reading, 1, 15, 100, 35, 0, 35, 0}}},
        {"one reading of 2^64 - 1 counts as if it had never been",
         {{Step::HandOver, 1, 5, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 1000, 2000, 0, 0, 0, 0},
          {Step::Reading, 1, 1100, 2100, 100, 100, 100, 100},
          {Step::Reading, 1, UINT64_MAX, 2200, 100, 200, 100, 200},
          {Step::Reading, 1, 1300, 2300, 300, 300, 300, 300},
          {Step::Reading, 1, 1400, 2400, 400, 400, 400, 400}}},
        {"one reading that goes back counts as if it had never been",
         {{Step::HandOver, 1, 5, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 100, 100, 0, 0, 0, 0},
          {Step::Reading, 1, 200, 100, 100, 0, 100, 0},
          {Step::Reading, 1, 5, 100, 100, 0, 100, 0},
          {Step::Reading, 1, 300, 150, 200, 50, 200, 50}}},
        {"a jump the next reading confirms is the new base, never counted",
         {{Step::HandOver, 1, 5, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 0, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 1ULL << 50, 7, 0, 7, 0, 7},
          {Step::Reading, 1, (1ULL << 50) + 10, 8, 10, 8, 10, 8},
          {Step::Reading, 1, (1ULL << 50) + 30, 9, 30, 9, 30, 9}}},
        {"a bad value that stays becomes the level, then the real one again",
         {{Step::HandOver, 1, 5, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 1000, 0, 0, 0, 0, 0},
          {Step::Reading, 1, UINT64_MAX, 0, 0, 0, 0, 0},
          {Step::Reading, 1, UINT64_MAX, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 1100, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 1200, 0, 100, 0, 100, 0}}},
        {"the largest step believed at once, and one byte more",
         {{Step::HandOver, 1, 5, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 0, 0, 0, 0, 0, 0},
          {Step::Reading, 1, MaxStep, MaxStep + 1, static_cast<std::int64_t>(MaxStep), 0,
           static_cast<std::int64_t>(MaxStep), 0}}},
        {"a hand-over forgets a reading that was not confirmed",
         {{Step::HandOver, 1, 5, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 100, 100, 0, 0, 0, 0},
          {Step::Reading, 1, 10, 100, 0, 0, 0, 0},
          {Step::HandOver, 1, 6, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 1000, 1000, 0, 0, 0, 0},
          {Step::Reading, 1, 15, 1000, 0, 0, 0, 0},
          {Step::Reading, 1, 1010, 1000, 10, 0, 10, 0}}},
        {"slot 0 sums the watched slots",
         {{Step::HandOver, 1, 5, 0, 0, 0, 0, 0},
          {Step::HandOver, 2, 6, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 0, 0, 0, 0, 0, 0},
          {Step::Reading, 2, 0, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 10, 20, 10, 20, 10, 20},
          {Step::Reading, 2, 1, 2, 1, 2, 11, 22}}},
        {"slot 0 and slots out of range watch nothing",
         {{Step::HandOver, 0, 5, 0, 0, 0, 0, 0},
          {Step::HandOver, SlotByteCounts::SlotCount, 5, 0, 0, 0, 0, 0},
          {Step::Reading, 0, 10, 10, 0, 0, 0, 0},
          {Step::Reading, 0, 20, 20, 0, 0, 0, 0},
          {Step::Reading, -1, 20, 20, 0, 0, 0, 0}}},
        {"64-bit counts beyond 32 bits",
         {{Step::HandOver, 1, 5, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 0xFFFFFFF0u, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 0x100000010u, 0x200000000u, 0x20, 0x200000000, 0x20, 0x200000000}}},
    };
    for (const Script& script : scripts)
        play(script);
}

// Just below 2^32, as a 32-bit counter is before it goes round.
constexpr std::uint64_t NearWrap = 4'294'967'000;
// What is added to a step when a 32-bit counter goes round: from 2^32 - 10 to 5 is 10 + 5 = 15
// bytes.
constexpr std::uint64_t Wrap = std::uint64_t{1} << 32;
// 2^28 bytes, the largest step believed round a wrap. It is signed because the scripts also use it
// as an expected count.
constexpr std::int64_t MaxWrapStep = std::int64_t{1} << 28;

// A reading that goes back from below 2^32 is a wrap if the way round is at most 2^28 = 268435456
// bytes: from 4294967000 to 200 it is 296 + 200 = 496. From 3000000100 to 100 it would be
// 1294967296, too much, so that is a counter starting again and the 100 is held. A base of 2^32 or
// more cannot come from a 32-bit counter, so going back from there is not taken for a wrap.
TEST(SlotByteCounts, CountsRoundA32BitWrapAndStartsAgainAfterAReset)
{
    ASSERT_EQ(SlotByteCounts::DefaultMaxWrapStep, static_cast<std::uint64_t>(MaxWrapStep));
    // After a wrap, a step of nearly 2^32 is no longer believed at once, though it is far below
    // 2^40. From 0 to 4294967100 nothing is counted; the next reading, 50 higher, confirms the
    // level and adds just those 50, 296 + 50 = 346. A new handle clears this memory, so in the
    // last script the step from 0 to 2^32 - 4 counts in full.
    const Script scripts[] = {
        {"a wrap counts the bytes on both sides of it",
         {{Step::HandOver, 1, 5, 0, 0, 0, 0, 0},
          {Step::Reading, 1, NearWrap, 100, 0, 0, 0, 0},
          {Step::Reading, 1, 200, 150, 496, 50, 496, 50},
          {Step::Reading, 1, 300, 150, 596, 50, 596, 50}}},
        {"from 2^32 - 1 to 0 is one byte",
         {{Step::HandOver, 1, 5, 0, 0, 0, 0, 0},
          {Step::Reading, 1, Wrap - 1, Wrap - 10, 0, 0, 0, 0},
          {Step::Reading, 1, 0, 5, 1, 15, 1, 15}}},
        {"the largest step round a wrap, and one byte more",
         {{Step::HandOver, 1, 5, 0, 0, 0, 0, 0},
          {Step::Reading, 1, Wrap - 10, Wrap - 10, 0, 0, 0, 0},
          {Step::Reading, 1, MaxWrapStep - 10, MaxWrapStep - 9, MaxWrapStep, 0, MaxWrapStep, 0}}},
        {"a reset far below 2^32 starts again, as before",
         {{Step::HandOver, 1, 5, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 3'000'000'000, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 3'000'000'100, 0, 100, 0, 100, 0},
          {Step::Reading, 1, 100, 0, 100, 0, 100, 0},
          {Step::Reading, 1, 150, 0, 150, 0, 150, 0}}},
        {"a 64-bit counter past 2^32 that goes back is a reset",
         {{Step::HandOver, 1, 5, 0, 0, 0, 0, 0},
          {Step::Reading, 1, Wrap + 5, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 100, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 110, 0, 10, 0, 10, 0}}},
        {"a wrapped counter's bad reading costs no four gigabytes",
         {{Step::HandOver, 1, 5, 0, 0, 0, 0, 0},
          {Step::Reading, 1, NearWrap, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 0, 0, 296, 0, 296, 0},
          {Step::Reading, 1, NearWrap + 100, 0, 296, 0, 296, 0},
          {Step::Reading, 1, NearWrap + 150, 0, 346, 0, 346, 0}}},
        {"a hand-over forgets that the counter wrapped",
         {{Step::HandOver, 1, 5, 0, 0, 0, 0, 0},
          {Step::Reading, 1, NearWrap, 0, 0, 0, 0, 0},
          {Step::Reading, 1, 4, 0, 300, 0, 300, 0},
          {Step::HandOver, 1, 6, 0, 300, 0, 300, 0},
          {Step::Reading, 1, 0, 0, 300, 0, 300, 0},
          {Step::Reading, 1, Wrap - 4, 0, 300 + static_cast<std::int64_t>(Wrap) - 4, 0,
           300 + static_cast<std::int64_t>(Wrap) - 4, 0}}},
    };
    for (const Script& script : scripts)
        play(script);
}

TEST(SlotByteCounts, HandlesOfSlots)
{
    SlotByteCounts counts;
    counts.setHandle(1, 7);
    counts.setHandle(3, 9);
    // Slot 0 is the sum and takes no handle. The call is ignored, and slot 0 reads 0 below, just
    // like slot 2, which was never set, and the first number past the end.
    counts.setHandle(0, 11);
    EXPECT_EQ(counts.handle(1), 7u);
    EXPECT_EQ(counts.handle(2), 0u);
    EXPECT_EQ(counts.handle(3), 9u);
    EXPECT_EQ(counts.handle(0), 0u);
    EXPECT_EQ(counts.handle(SlotByteCounts::SlotCount), 0u);
}

TEST(SlotByteCounts, TotalsSaturateInsteadOfTurningNegative)
{
    constexpr std::uint64_t huge = std::numeric_limits<std::uint64_t>::max();
    // Every step believed, so that one reading can take a total that far.
    SlotByteCounts counts(huge);
    counts.setHandle(1, 1);
    counts.setHandle(2, 2);
    // The zeros are the base for each slot, so the next reading counts in full.
    counts.addReading(1, 0, 0);
    counts.addReading(2, 0, 0);
    // One step of 2^64 - 1 is about twice what a signed 64-bit count can hold, so the slot has to
    // stop at 2^63 - 1.
    counts.addReading(1, huge, huge);
    counts.addReading(2, huge, huge);
    EXPECT_EQ(counts.xmit(1), std::numeric_limits<std::int64_t>::max());
    // Both slots are at their limit by now, so adding them up would overflow unless the sum is
    // capped as well.
    EXPECT_EQ(counts.recv(0), std::numeric_limits<std::int64_t>::max());
}

} // namespace
} // namespace tevrin
