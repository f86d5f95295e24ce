/*
 * Serves zeroed blocks from the heap: allocate() hands its caller a HeapBlock, which owns its
 * memory and frees it when destroyed.
 */
#include "core/ports/zeroed_memory.h"

#include <cstring>
#include <new>

namespace tevrin {

namespace {

class HeapBlock final : public ZeroedBlock {
public:
    explicit HeapBlock(std::size_t bytes) : ZeroedBlock(allocateZeroed(bytes), bytes) {}
    ~HeapBlock() override { ::operator delete(data()); }
    HeapBlock(const HeapBlock&) = delete;
    HeapBlock& operator=(const HeapBlock&) = delete;

    void empty() noexcept override
    {
        if (size() > 0)
            std::memset(data(), 0, size());
    }

private:
    static void* allocateZeroed(std::size_t bytes)
    {
        // Zero bytes give a block without memory: data() is null, so empty() skips the memset and
        // the destructor's delete does nothing.
        if (bytes == 0)
            return nullptr;
        void* block = ::operator new(bytes);
        std::memset(block, 0, bytes);
        return block;
    }
};

} // namespace

std::unique_ptr<ZeroedBlock> HeapZeroedMemory::allocate(std::size_t bytes) const
{
    return std::make_unique<HeapBlock>(bytes);
}

} // namespace tevrin
