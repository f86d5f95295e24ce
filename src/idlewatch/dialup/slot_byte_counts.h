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
// reading that moves a counter backwards or by more than `maxStep` is only
// believed once the next reading carries on from it. Until then nothing is
// counted for it, and a next reading that carries on from the last believed
// one counts as if the bad one had never been.
class SlotByteCounts {
public:
    static constexpr int SlotCount = 4;
    // A terabyte between two readings: far beyond any PPP link in one tick.
    static constexpr std::uint64_t DefaultMaxStep = std::uint64_t{1} << 40;

    explicit SlotByteCounts(std::uint64_t maxStep = DefaultMaxStep) : maxStep_(maxStep) {}

    // Slot 1 and up; slot 0 and slots out of range are ignored.
    void setHandle(int slot, std::uint32_t handle);
    std::uint32_t handle(int slot) const;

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
    struct Counter {
        std::uint64_t last = 0; // the latest reading believed
        std::uint64_t total = 0;
        bool haveSuspect = false;
        std::uint64_t suspect = 0; // a reading out of step with `last`
    };
    struct Slot {
        std::uint32_t handle = 0;
        bool haveBase = false;
        Counter tx;
        Counter rx;
    };

    bool inStep(std::uint64_t from, std::uint64_t reading) const;
    void advance(Counter& c, std::uint64_t reading) const;
    std::int64_t count(int slot, Counter Slot::*which) const;

    std::uint64_t maxStep_;
    Slot slots_[SlotCount];
};

} // namespace tevrin
