#include "platform/linux/dialup/readable_watch.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <linux/io_uring.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tevrin {

namespace {

constexpr unsigned RingEntries = 8;

int ioUringSetup(unsigned entries, io_uring_params* p)
{
    return static_cast<int>(syscall(__NR_io_uring_setup, entries, p));
}

int ioUringEnter(int ring, unsigned toSubmit, unsigned flags)
{
    return static_cast<int>(
        syscall(__NR_io_uring_enter, ring, toSubmit, 0U, flags, nullptr, std::size_t{0}));
}

template <typename T> T* at(void* base, unsigned offset)
{
    return reinterpret_cast<T*>(static_cast<char*>(base) + offset);
}

unsigned loadAcquire(const unsigned* p)
{
    return __atomic_load_n(p, __ATOMIC_ACQUIRE);
}

void storeRelease(unsigned* p, unsigned v)
{
    __atomic_store_n(p, v, __ATOMIC_RELEASE);
}

} // namespace

ReadableWatch::~ReadableWatch()
{
    stop();
}

void ReadableWatch::stop()
{
    if (sqes_ != nullptr) {
        munmap(sqes_, sqesSize_);
        sqes_ = nullptr;
    }
    if (rings_ != nullptr) {
        munmap(rings_, ringsSize_);
        rings_ = nullptr;
    }
    ring_.reset(); // after the unmapping
}

SysResult<void> ReadableWatch::start(int fd)
{
    stop();
    io_uring_params p{};
    // Deferred task running: what the poll learns waits, flagged in the
    // shared rings, until this thread asks for it, and no sleep is broken.
    p.flags = IORING_SETUP_SINGLE_ISSUER | IORING_SETUP_DEFER_TASKRUN | IORING_SETUP_TASKRUN_FLAG;
    const int ring = ioUringSetup(RingEntries, &p);
    if (ring < 0)
        return SysError{errno};
    ring_.reset(ring);
    fd_ = fd;
    if ((p.features & IORING_FEAT_SINGLE_MMAP) == 0) {
        stop();
        return SysError{EOPNOTSUPP};
    }
    ringsSize_ = std::max(p.sq_off.array + p.sq_entries * sizeof(unsigned),
                          p.cq_off.cqes + p.cq_entries * sizeof(io_uring_cqe));
    void* rings = mmap(nullptr, ringsSize_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE,
                       ring_.get(), IORING_OFF_SQ_RING);
    int mapErr = rings == MAP_FAILED ? errno : 0;
    sqesSize_ = p.sq_entries * sizeof(io_uring_sqe);
    void* sqes = rings == MAP_FAILED
                     ? MAP_FAILED
                     : mmap(nullptr, sqesSize_, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE,
                            ring_.get(), IORING_OFF_SQES);
    if (mapErr == 0 && sqes == MAP_FAILED)
        mapErr = errno;
    rings_ = rings == MAP_FAILED ? nullptr : rings;
    sqes_ = sqes == MAP_FAILED ? nullptr : sqes;
    if (rings_ == nullptr || sqes_ == nullptr) {
        stop();
        return SysError{mapErr};
    }
    sqTail_ = at<unsigned>(rings_, p.sq_off.tail);
    sqMask_ = at<unsigned>(rings_, p.sq_off.ring_mask);
    sqArray_ = at<unsigned>(rings_, p.sq_off.array);
    sqFlags_ = at<unsigned>(rings_, p.sq_off.flags);
    cqHead_ = at<unsigned>(rings_, p.cq_off.head);
    cqTail_ = at<unsigned>(rings_, p.cq_off.tail);
    cqMask_ = at<unsigned>(rings_, p.cq_off.ring_mask);
    cqes_ = at<void>(rings_, p.cq_off.cqes);
    if (const SysResult<void> armed = arm(); !armed) {
        stop();
        return armed;
    }
    return {};
}

SysResult<void> ReadableWatch::arm()
{
    const unsigned tail = *sqTail_;
    const unsigned index = tail & *sqMask_;
    auto* sqe = static_cast<io_uring_sqe*>(sqes_) + index;
    std::memset(sqe, 0, sizeof *sqe);
    sqe->opcode = IORING_OP_POLL_ADD;
    sqe->fd = fd_;
    sqe->poll32_events = POLLIN; // errors are always reported too
    sqe->len = IORING_POLL_ADD_MULTI;
    sqArray_[index] = index;
    storeRelease(sqTail_, tail + 1);
    int n = 0;
    do {
        n = ioUringEnter(ring_.get(), 1, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return SysError{errno};
    // The kernel took none of it: no errno says why, so say "try again".
    return n == 1 ? SysResult<void>() : SysResult<void>::failure(EAGAIN);
}

bool ReadableWatch::maybeReadable()
{
    if (!ring_.valid())
        return true;
    const unsigned flags = loadAcquire(sqFlags_);
    bool seen = false;
    if ((flags & (IORING_SQ_TASKRUN | IORING_SQ_CQ_OVERFLOW)) != 0) {
        // The poll fired: let the kernel finish its work (which posts the
        // completion and keeps the poll armed), and any that found the ring full.
        seen = true;
        int n = 0;
        do {
            n = ioUringEnter(ring_.get(), 0, IORING_ENTER_GETEVENTS);
        } while (n < 0 && errno == EINTR);
        if (n < 0) {
            stop(); // from now on every look says "maybe"
            return true;
        }
    }
    const unsigned tail = loadAcquire(cqTail_);
    unsigned head = *cqHead_;
    bool rearm = false;
    for (; head != tail; ++head) {
        const auto* cqe = static_cast<const io_uring_cqe*>(cqes_) + (head & *cqMask_);
        // Without F_MORE the poll has ended (an error, or the kernel gave it up).
        rearm = rearm || (cqe->flags & IORING_CQE_F_MORE) == 0;
        seen = true;
    }
    storeRelease(cqHead_, head);
    if (rearm && !arm())
        stop(); // from now on every look says "maybe"
    return seen;
}

} // namespace tevrin
