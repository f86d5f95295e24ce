#include "platform/linux/memory/zero_pages.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace tevrin {

namespace {

// The size of a transparent huge page on x86-64 and on arm64 with 4 KiB
// pages; elsewhere the advice below merely has no effect.
constexpr std::uintptr_t HugePage = 2 * 1024 * 1024;

std::size_t pageSize()
{
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

std::uintptr_t roundUp(std::uintptr_t value, std::uintptr_t unit)
{
    return (value + unit - 1) / unit * unit;
}

// Blocks are written from the front. The first two MiB or so stay in small
// pages, so a short session costs only the pages it wrote; beyond them huge
// pages cut the page faults and let emptying give back a full block in a
// fraction of the time. The kernel may refuse either advice (no THP support):
// small pages then serve the whole block.
void advisePageSizes(void* block, std::size_t length)
{
    const auto begin = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t end = begin + length;
    const std::uintptr_t split = roundUp(begin + HugePage, HugePage);
    if (split >= end) {
        ::madvise(block, length, MADV_NOHUGEPAGE);
        return;
    }
    ::madvise(block, split - begin, MADV_NOHUGEPAGE);
    ::madvise(reinterpret_cast<void*>(split), end - split, MADV_HUGEPAGE);
}

// NORESERVE: the block is address space only until it is written. A block
// that reaches past its small pages starts on a huge page's boundary, so that
// they are two MiB, not up to four: small pages cost some twenty times more to
// give back than huge ones, and emptying a full block takes the longer.
void* mapAligned(std::size_t length)
{
    constexpr int Prot = PROT_READ | PROT_WRITE;
    constexpr int Flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
    if (length <= 2 * HugePage)
        return ::mmap(nullptr, length, Prot, Flags, -1, 0);
    void* wide = ::mmap(nullptr, length + HugePage, Prot, Flags, -1, 0);
    if (wide == MAP_FAILED)
        return wide;
    const auto begin = reinterpret_cast<std::uintptr_t>(wide);
    const std::uintptr_t aligned = roundUp(begin, HugePage);
    if (aligned > begin)
        ::munmap(wide, aligned - begin);
    if (const std::uintptr_t after = begin + HugePage - aligned; after > 0)
        ::munmap(reinterpret_cast<void*>(aligned + length), after);
    return reinterpret_cast<void*>(aligned);
}

} // namespace

std::unique_ptr<ZeroedBlock> ZeroPages::allocate(std::size_t bytes) const
{
    if (bytes < MappedFrom)
        return HeapZeroedMemory().allocate(bytes);
    const std::size_t length = roundUp(bytes, pageSize());
    void* block = mapAligned(length);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    advisePageSizes(block, length);
    try {
        return std::make_unique<MappedZeroPages>(block, bytes);
    } catch (...) {
        ::munmap(block, length);
        throw;
    }
}

MappedZeroPages::~MappedZeroPages()
{
    ::munmap(data(), roundUp(size(), pageSize()));
}

void MappedZeroPages::empty() noexcept
{
    // Dropped pages of a private anonymous mapping read as zero again.
    if (::madvise(data(), roundUp(size(), pageSize()), MADV_DONTNEED) != 0)
        std::memset(data(), 0, size());
}

const ZeroedMemory& zeroPages()
{
    static const ZeroPages pages;
    return pages;
}

} // namespace tevrin
