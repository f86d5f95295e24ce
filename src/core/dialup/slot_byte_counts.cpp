#include "core/dialup/slot_byte_counts.h"

#include <initializer_list>

namespace tevrin {

void SlotByteCounts::setHandle(int slot, std::uint32_t handle)
{
    if (!watchedSlot(slot) || slots_[slot].handle == handle)
        return;
    slots_[slot].handle = handle;
    slots_[slot].haveBase = false;
}

bool SlotByteCounts::stepOf(const Counter& c, std::uint64_t from, std::uint64_t reading,
                            std::uint64_t& step) const
{
    constexpr std::uint64_t Wrap = std::uint64_t{1} << 32;
    if (reading >= from) {
        step = reading - from;
        return step <= (c.wrapped ? maxWrapStep_ : maxStep_);
    }
    // Back from below 2^32: round the wrap, or the counter started again.
    if (from >= Wrap)
        return false;
    step = Wrap - from + reading;
    return step <= maxWrapStep_;
}

void SlotByteCounts::advance(Counter& c, std::uint64_t reading) const
{
    // What nearly every reading is: on from the last, by one believable step.
    if (reading >= c.last && reading - c.last <= (c.wrapped ? maxWrapStep_ : maxStep_)) {
        c.total += reading - c.last;
        c.haveSuspect = false;
        c.last = reading;
        return;
    }
    std::uint64_t step = 0;
    if (stepOf(c, c.last, reading, step)) {
        c.wrapped = c.wrapped || reading < c.last;
        c.total += step;
    } else if (c.haveSuspect && stepOf(c, c.suspect, reading, step)) {
        // The counter really is there now: count on from the reading that
        // first showed it, and never the jump itself.
        c.wrapped = c.wrapped || reading < c.suspect;
        c.total += step;
    } else {
        c.haveSuspect = true;
        c.suspect = reading;
        return;
    }
    c.haveSuspect = false;
    c.last = reading;
}

void SlotByteCounts::addReading(int slot, std::uint64_t tx, std::uint64_t rx)
{
    if (!watchedSlot(slot))
        return;
    Slot& s = slots_[slot];
    if (!s.haveBase) {
        s.haveBase = true;
        s.tx.last = tx;
        s.rx.last = rx;
        for (Counter* c : {&s.tx, &s.rx}) {
            c->haveSuspect = false;
            c->wrapped = false;
        }
        return;
    }
    advance(s.tx, tx);
    advance(s.rx, rx);
}

void SlotByteCounts::forgetCounts()
{
    for (Slot& s : slots_) {
        s.haveBase = false;
        s.tx.total = 0;
        s.rx.total = 0;
    }
}

} // namespace tevrin
