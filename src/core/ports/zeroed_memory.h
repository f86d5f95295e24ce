#pragma once

#include <cstddef>
#include <memory>

namespace tevrin {

// A block of memory that reads as zero until it is written. Where it comes
// from is the edition's affair: a system that hands out zeroed pages lets a
// long window take memory only as its seconds are written.
class ZeroedBlock {
public:
    virtual ~ZeroedBlock() = default;
    ZeroedBlock(const ZeroedBlock&) = delete;
    ZeroedBlock& operator=(const ZeroedBlock&) = delete;

    // Not virtual: the traffic window reads it on every push.
    void* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }

    // Makes the whole block read as zero again.
    virtual void empty() noexcept = 0;

protected:
    ZeroedBlock(void* data, std::size_t size) noexcept : data_(data), size_(size) {}

private:
    void* data_;
    std::size_t size_;
};

// Where the traffic window's samples live.
class ZeroedMemory {
public:
    virtual ~ZeroedMemory() = default;
    // A block of `bytes` bytes, all zero. Throws std::bad_alloc when the
    // memory cannot be had.
    virtual std::unique_ptr<ZeroedBlock> allocate(std::size_t bytes) const = 0;
};

// The standard library's: the heap, zero-filled when allocated and when
// emptied, so its cost follows the block's size. Enough for short windows
// and the tests; an edition's pages do better for long ones.
class HeapZeroedMemory final : public ZeroedMemory {
public:
    std::unique_ptr<ZeroedBlock> allocate(std::size_t bytes) const override;
};

} // namespace tevrin
