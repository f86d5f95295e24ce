#pragma once

#include <cstddef>

namespace tevrin {

// A block of memory that reads as zero until it is written. Large blocks are
// an anonymous private mapping: the kernel supplies each page at its first
// write and takes them back when emptied, so the memory in use follows what
// was written rather than the block's size. Small blocks live on the heap,
// where zero-filling costs less than a mapping of their own.
class ZeroPages {
public:
    // Blocks of this many bytes and more are mapped.
    static constexpr std::size_t MappedFrom = 512 * 1024;

    ZeroPages() noexcept = default;
    // Throws std::bad_alloc when the memory cannot be had.
    explicit ZeroPages(std::size_t bytes);
    ~ZeroPages();
    ZeroPages(ZeroPages&& other) noexcept;
    ZeroPages& operator=(ZeroPages&& other) noexcept;
    ZeroPages(const ZeroPages&) = delete;
    ZeroPages& operator=(const ZeroPages&) = delete;

    void* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    bool mapped() const noexcept { return mapped_; }

    // Makes the block read as zero again. A mapping gives its pages back
    // instead of writing zeros, at a cost that follows its resident pages.
    void empty() noexcept;

private:
    void release() noexcept;

    void* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
};

} // namespace tevrin
