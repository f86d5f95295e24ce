#include "core/dialup/slot_byte_counts.h"

#include <initializer_list>
#include <limits>

namespace tevrin {

namespace {
bool watchedSlot(int slot)
{
    return slot >= 1 && slot < SlotByteCounts::SlotCount;
}
} // namespace

void SlotByteCounts::setHandle(int slot, std::uint32_t handle)
{
    if (!watchedSlot(slot) || slots_[slot].handle == handle)
        return;
    slots_[slot].handle = handle;
    slots_[slot].haveBase = false;
}

std::uint32_t SlotByteCounts::handle(int slot) const
{
    return watchedSlot(slot) ? slots_[slot].handle : 0;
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

std::int64_t SlotByteCounts::count(int slot, Counter Slot::*which) const
{
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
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

} // namespace tevrin
