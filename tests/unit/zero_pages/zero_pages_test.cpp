// ZeroPages against the real kernel: which pages of a mapping are resident
// is read with mincore, so these tests see the memory the process really uses.

#include "platform/linux/memory/zero_pages.h"
#include "unit/zero_pages/address_space.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <new>
#include <ostream>
#include <sys/mman.h>
#include <utility>
#include <vector>

namespace tevrin::test {
namespace {

constexpr std::size_t LongestWindowBytes = 31'622'400 * sizeof(std::int32_t);

// How many pages of [data, data + bytes) are resident, or -1 if the range is
// no longer mapped.
long residentPages(const void* data, std::size_t bytes)
{
    const std::size_t page = pageBytes();
    const auto begin = reinterpret_cast<std::uintptr_t>(data) / page * page;
    const std::size_t length = reinterpret_cast<std::uintptr_t>(data) + bytes - begin;
    std::vector<unsigned char> pages((length + page - 1) / page);
    if (::mincore(reinterpret_cast<void*>(begin), length, pages.data()) != 0)
        return errno == ENOMEM ? -1 : -2;
    long resident = 0;
    for (unsigned char p : pages)
        resident += p & 1;
    return resident;
}

std::unique_ptr<ZeroedBlock> allocate(std::size_t bytes)
{
    return ZeroPages().allocate(bytes);
}

bool mapped(const ZeroedBlock& block)
{
    return dynamic_cast<const MappedZeroPages*>(&block) != nullptr;
}

bool allZero(const unsigned char* bytes, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

struct BlockCase {
    const char* name;
    std::size_t bytes;
    bool mapped;
};

void PrintTo(const BlockCase& c, std::ostream* os)
{
    *os << c.name;
}

class Block : public testing::TestWithParam<BlockCase> {};

TEST_P(Block, ReadsZeroUntilWrittenAndAgainOnceEmptied)
{
    const std::unique_ptr<ZeroedBlock> owner = allocate(GetParam().bytes);
    ZeroedBlock& block = *owner;
    ASSERT_EQ(block.size(), GetParam().bytes);
    ASSERT_EQ(mapped(block), GetParam().mapped);
    auto* const bytes = static_cast<unsigned char*>(block.data());
    const std::size_t page = pageBytes();
    const std::size_t last = block.size() - 1;
    EXPECT_TRUE(allZero(bytes, 0, block.size()));

    // Written across a page boundary.
    const std::size_t front = page + 6;
    for (std::size_t at : {std::size_t{0}, std::size_t{1}, page - 1, page, front - 1})
        bytes[at] = 0xA5;
    block.empty();
    EXPECT_TRUE(allZero(bytes, 0, block.size()));

    bytes[3 * page] = 1;
    bytes[last] = 2;
    block.empty();
    EXPECT_TRUE(allZero(bytes, 0, block.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Block,
    testing::Values(BlockCase{"SmallOnTheHeap", 4 * 4096 + 3, false},
                    BlockCase{"JustBelowTheMappedSize", ZeroPages::MappedFrom - 1, false},
                    BlockCase{"SmallestMapped", ZeroPages::MappedFrom, true},
                    BlockCase{"LongestWindow", LongestWindowBytes, true}),
    [](const testing::TestParamInfo<BlockCase>& info) { return info.param.name; });

TEST(ZeroPagesMemory, PagesAreTakenAsTheyAreWrittenAndGivenBackWhenEmptied)
{
    const std::unique_ptr<ZeroedBlock> owner = allocate(LongestWindowBytes);
    ZeroedBlock& block = *owner;
    auto* const bytes = static_cast<unsigned char*>(block.data());
    const std::size_t page = pageBytes();
    EXPECT_EQ(residentPages(bytes, block.size()), 0);

    // The front of the block comes in single pages.
    for (std::size_t p = 0; p < 8; ++p)
        bytes[p * page + 7] = 1;
    EXPECT_EQ(residentPages(bytes, block.size()), 8);

    // Further in, a page may come with its neighbours, but never the block.
    bytes[block.size() / 2] = 1;
    const long resident = residentPages(bytes, block.size());
    EXPECT_GE(resident, 9);
    EXPECT_LE(resident, 8 + 512);

    block.empty();
    EXPECT_EQ(residentPages(bytes, block.size()), 0);
    EXPECT_TRUE(allZero(bytes, 0, 8 * page));
    EXPECT_EQ(bytes[block.size() / 2], 0);
}

// Past its first small pages a block is in huge pages where the kernel has
// them; starting on a huge page's boundary keeps those small pages to two
// MiB, which are most of what emptying a full block costs. The address space
// it takes is its own length: what was mapped to align it is given back.
TEST(ZeroPagesMemory, ABlockBeyondItsSmallPagesStartsOnAHugePageBoundary)
{
    constexpr std::size_t MiB = 1024 * 1024;
    for (const std::size_t bytes : {5 * MiB, LongestWindowBytes, LongestWindowBytes + 3 * 4096}) {
        SCOPED_TRACE(bytes);
        const std::size_t before = readStatm().size;
        const std::unique_ptr<ZeroedBlock> block = allocate(bytes);
        const std::size_t page = pageBytes();
        EXPECT_EQ(readStatm().size - before, (bytes + page - 1) / page * page);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block->data()) % (2 * MiB), 0u);
        EXPECT_EQ(residentPages(block->data(), bytes), 0);
    }
}

TEST(ZeroPagesOwnership, MovingHandsTheMappingOverAndTheLastOwnerUnmapsIt)
{
    std::unique_ptr<ZeroedBlock> first = allocate(ZeroPages::MappedFrom);
    void* const data = first->data();
    static_cast<unsigned char*>(data)[0] = 7;

    std::unique_ptr<ZeroedBlock> second(std::move(first));
    EXPECT_EQ(second->data(), data);
    EXPECT_TRUE(mapped(*second));

    std::unique_ptr<ZeroedBlock> third;
    third = std::move(second);
    EXPECT_EQ(third->data(), data);
    EXPECT_EQ(static_cast<unsigned char*>(third->data())[0], 7);
    EXPECT_EQ(residentPages(data, ZeroPages::MappedFrom), 1);

    third.reset();
    EXPECT_EQ(residentPages(data, ZeroPages::MappedFrom), -1);
}

// The memory the program hands the window maps the long blocks.
TEST(ZeroPagesOwnership, TheProcessWideMemoryMapsLongBlocks)
{
    const std::unique_ptr<ZeroedBlock> block = zeroPages().allocate(ZeroPages::MappedFrom);
    EXPECT_TRUE(mapped(*block));
    EXPECT_EQ(residentPages(block->data(), block->size()), 0);
    EXPECT_FALSE(mapped(*zeroPages().allocate(ZeroPages::MappedFrom - 1)));
}

TEST(ZeroPagesFailure, AMappingTheSystemRefusesIsBadAlloc)
{
    AddressSpaceLimit limit(32 * 1024 * 1024);
    ASSERT_TRUE(limit.ok());
    EXPECT_THROW(allocate(LongestWindowBytes), std::bad_alloc);
}

} // namespace
} // namespace tevrin::test
