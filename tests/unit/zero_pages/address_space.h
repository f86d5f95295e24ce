#pragma once

#include <cstddef>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace tevrin::test {

inline std::size_t pageBytes()
{
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The process's size and resident memory in bytes, from /proc/self/statm.
struct Statm {
    std::size_t size = 0;
    std::size_t resident = 0;
};

inline Statm readStatm()
{
    std::ifstream in("/proc/self/statm");
    Statm pages;
    in >> pages.size >> pages.resident;
    return {pages.size * pageBytes(), pages.resident * pageBytes()};
}

// Lets the process take only `headroom` more bytes of address space while it
// lives, so that a large mapping fails as it does when memory runs out.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(std::size_t headroom)
    {
        ::getrlimit(RLIMIT_AS, &saved_);
        rlimit tight = saved_;
        tight.rlim_cur = readStatm().size + headroom;
        ok_ = ::setrlimit(RLIMIT_AS, &tight) == 0;
    }
    ~AddressSpaceLimit() { ::setrlimit(RLIMIT_AS, &saved_); }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    bool ok_ = false;
};

} // namespace tevrin::test
