#pragma once

#include "platform/linux/posix/sys_result.h"
#include "platform/linux/posix/unique_fd.h"

#include <cstddef>
#include <cstdint>

namespace tevrin {

// Tells whether a descriptor may have become readable since the last look,
// without a system call while nothing happened: a multishot poll in an
// io_uring whose completions and pending-work flag live in memory shared with
// the kernel. The ring never wakes the thread: the kernel's work waits until
// the thread looks. Only the thread that started it may look. Where io_uring
// can't be used (an old kernel, a sandbox), every look says "maybe".
class ReadableWatch {
public:
    ReadableWatch() = default;
    ~ReadableWatch();
    ReadableWatch(const ReadableWatch&) = delete;
    ReadableWatch& operator=(const ReadableWatch&) = delete;

    // Starts watching `fd`; fails with the errno of what kept io_uring from
    // being used (EOPNOTSUPP for a kernel without the single mapping).
    SysResult<void> start(int fd);
    bool active() const { return ring_.valid(); }
    // False only when `fd` has certainly not become readable (nor had an
    // error) since the previous call.
    bool maybeReadable();

private:
    SysResult<void> arm();
    void stop();

    UniqueFd ring_;
    int fd_ = -1;
    void* rings_ = nullptr;
    std::size_t ringsSize_ = 0;
    void* sqes_ = nullptr;
    std::size_t sqesSize_ = 0;
    // Into the shared rings.
    unsigned* sqTail_ = nullptr;
    unsigned* sqMask_ = nullptr;
    unsigned* sqArray_ = nullptr;
    unsigned* sqFlags_ = nullptr;
    unsigned* cqHead_ = nullptr;
    unsigned* cqTail_ = nullptr;
    unsigned* cqMask_ = nullptr;
    void* cqes_ = nullptr;
};

} // namespace tevrin
