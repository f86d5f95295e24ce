#pragma once

#include <cstdint>

namespace tevrin {

// Byte counts of the connections handed to the statistics slots, relative to
// the last reset. Slots 1 to SlotCount - 1 each watch one connection; slot 0
// is the sum of them. Counts grow by the difference between readings, so a
// slot handed a different connection carries on from where it was instead of
// jumping to the new connection's own totals.
//
// A counter is read from outside the program, and one bad reading (a driver
// that reports 2^64 - 1 for a moment) must not poison a whole session: a
// reading that moves a counter backwards (save round a 32-bit wrap, below) or
// by more than `maxStep` is only believed once the next reading carries on
// from it. Until then nothing is counted for it, and a next reading that
// carries on from the last believed one counts as if the bad one had never
// been.
//
// Some counters are 32 bits wide (a 32-bit kernel's, and the RAS statistics of
// Windows) and go round at 2^32 every 4 GiB. A reading below one under 2^32 is
// such a wrap when the bytes it moved, counted round the wrap, are no more than
// `maxWrapStep`: those bytes count at once. A reading further back is the
// counter starting again (a link replaced), treated as above. Once a counter has
// wrapped it is a 32-bit one, and a step beyond `maxWrapStep` is out of step for
// it too, so that a bad reading near 2^32 cannot count as four gigabytes.
class SlotByteCounts {
public:
    static constexpr int SlotCount = 4;
    // A terabyte between two readings: far beyond any PPP link in one tick.
    static constexpr std::uint64_t DefaultMaxStep = std::uint64_t{1} << 40;
    // 256 MiB between two readings (2 Gbit/s for a second) round a 32-bit
    // wrap. Larger would take more counter restarts for wraps, each a burst
    // that hides the idle line for a window's length; smaller, a faster
    // line's wrap costs a second's count.
    static constexpr std::uint64_t DefaultMaxWrapStep = std::uint64_t{1} << 28;

    explicit SlotByteCounts(std::uint64_t maxStep = DefaultMaxStep,
                            std::uint64_t maxWrapStep = DefaultMaxWrapStep)
        : maxStep_(maxStep), maxWrapStep_(maxWrapStep < maxStep ? maxWrapStep : maxStep)
    {
    }

    // Slot 1 and up; slot 0 and slots out of range are ignored.
    void setHandle(int slot, std::uint32_t handle);
    // Inline: a refresh asks it of every slot each second.
    std::uint32_t handle(int slot) const { return watchedSlot(slot) ? slots_[slot].handle : 0; }

    // A reading of the totals of the slot's connection. The first reading
    // after a hand-over or a reset is the base the next ones count from; a
    // reading out of step with the previous one (the counters started again,
    // or a bad reading) becomes the new base once the next reading confirms it.
    void addReading(int slot, std::uint64_t tx, std::uint64_t rx);

    // All counts to zero; the next reading of each slot is its new base.
    void forgetCounts();

    std::int64_t xmit(int slot) const { return count(slot, &Slot::tx); }
    std::int64_t recv(int slot) const { return count(slot, &Slot::rx); }

private:
    static bool watchedSlot(int slot) { return slot >= 1 && slot < SlotCount; }

    struct Counter {
        std::uint64_t last = 0; // the latest reading believed
        std::uint64_t total = 0;
        bool haveSuspect = false;
        std::uint64_t suspect = 0; // a reading out of step with `last`
        bool wrapped = false;      // went round at 2^32 since the base
    };
    struct Slot {
        std::uint32_t handle = 0;
        bool haveBase = false;
        Counter tx;
        Counter rx;
    };

    // The bytes moved from `from` to `reading`, when that is one believable
    // step for the counter; false otherwise.
    bool stepOf(const Counter& c, std::uint64_t from, std::uint64_t reading,
                std::uint64_t& step) const;
    void advance(Counter& c, std::uint64_t reading) const;
    // Inline: the status tick asks for both totals each second.
    std::int64_t count(int slot, Counter Slot::*which) const
    {
        constexpr auto max = static_cast<std::uint64_t>(INT64_MAX);
        std::uint64_t sum = 0;
        if (slot == 0) {
            for (int i = 1; i < SlotCount; ++i) {
                const std::uint64_t t = (slots_[i].*which).total;
                sum = t > max - sum ? max : sum + t;
            }
        } else if (watchedSlot(slot)) {
            sum = (slots_[slot].*which).total;
        }
        return static_cast<std::int64_t>(sum > max ? max : sum);
    }

    std::uint64_t maxStep_;
    std::uint64_t maxWrapStep_;
    Slot slots_[SlotCount];
};

} // namespace tevrin
