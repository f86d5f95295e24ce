#pragma once

#include <cstdint>

namespace tevrin {

// Byte counts of the connections handed to the statistics slots, relative to
// the last reset. Slots 1 to SlotCount - 1 each watch one connection; slot 0
// is the sum of them. Counts grow by the difference between readings, so a
// slot handed a different connection carries on from where it was instead of
// jumping to the new connection's own totals.
class SlotByteCounts {
public:
    static constexpr int SlotCount = 4;

    // Slot 1 and up; slot 0 and slots out of range are ignored.
    void setHandle(int slot, std::uint32_t handle);
    std::uint32_t handle(int slot) const;

    // A reading of the totals of the slot's connection. The first reading
    // after a hand-over or a reset is the base the next ones count from; a
    // reading below the previous one (the counters started again) becomes the
    // new base.
    void addReading(int slot, std::uint64_t tx, std::uint64_t rx);

    // All counts to zero; the next reading of each slot is its new base.
    void forgetCounts();

    std::int64_t xmit(int slot) const { return count(slot, &Slot::tx); }
    std::int64_t recv(int slot) const { return count(slot, &Slot::rx); }

private:
    struct Counter {
        std::uint64_t last = 0;
        std::uint64_t total = 0;
    };
    struct Slot {
        std::uint32_t handle = 0;
        bool haveBase = false;
        Counter tx;
        Counter rx;
    };

    static void advance(Counter& c, std::uint64_t reading);
    std::int64_t count(int slot, Counter Slot::*which) const;

    Slot slots_[SlotCount];
};

} // namespace tevrin
