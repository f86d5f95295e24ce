#pragma once

#include "core/ports/zeroed_memory.h"

#include <cstddef>
#include <memory>

namespace tevrin {

// Memory that reads as zero until it is written, as Linux gives it. Large
// blocks are an anonymous private mapping: the kernel supplies each page at
// its first write and takes them back when emptied, so the memory in use
// follows what was written rather than the block's size. Small blocks live on
// the heap, where zero-filling costs less than a mapping of their own.
class ZeroPages final : public ZeroedMemory {
public:
    // Blocks of this many bytes and more are mapped.
    static constexpr std::size_t MappedFrom = 512 * 1024;

    std::unique_ptr<ZeroedBlock> allocate(std::size_t bytes) const override;
};

// A mapped block; its pages are given back when it is emptied or destroyed.
class MappedZeroPages final : public ZeroedBlock {
public:
    // `block` is a mapping of `bytes` rounded up to whole pages.
    MappedZeroPages(void* block, std::size_t bytes) noexcept : ZeroedBlock(block, bytes) {}
    ~MappedZeroPages() override;
    MappedZeroPages(const MappedZeroPages&) = delete;
    MappedZeroPages& operator=(const MappedZeroPages&) = delete;

    // Gives the pages back instead of writing zeros, at a cost that follows
    // the resident pages.
    void empty() noexcept override;
};

// The process's one ZeroPages.
const ZeroedMemory& zeroPages();

} // namespace tevrin
