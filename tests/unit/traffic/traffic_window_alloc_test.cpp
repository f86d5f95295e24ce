// A window length that cannot be allocated must leave the window as it was.
// Memory cannot be made to run out on demand here, so this test binary's
// allocator refuses requests from a given size on while a test asks it to.

#include "core/watch/traffic_window.h"
#include "unit/traffic/fake_traffic_view.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <new>
#include <ostream>
#include <vector>

namespace {
std::size_t refuseFrom = std::numeric_limits<std::size_t>::max();
} // namespace

// Not inlined: GCC would see free() on what a new-expression gave and warn
// of a mismatch, though these are the pair that belong together.
[[gnu::noinline]] void* operator new(std::size_t size)
{
    if (size >= refuseFrom)
        throw std::bad_alloc();
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size)
{
    return ::operator new(size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace tevrin::test {
namespace {

// Refuses allocations of at least `bytes` for as long as it lives.
class RefuseLargeAllocations {
public:
    explicit RefuseLargeAllocations(std::size_t bytes) { refuseFrom = bytes; }
    ~RefuseLargeAllocations() { refuseFrom = std::numeric_limits<std::size_t>::max(); }
    RefuseLargeAllocations(const RefuseLargeAllocations&) = delete;
    RefuseLargeAllocations& operator=(const RefuseLargeAllocations&) = delete;
};

struct AllocCase {
    const char* name;
    std::function<void(TrafficWindow&, const FakeTrafficView&)> run;
    std::int32_t byteCheckAfter;
};

void PrintTo(const AllocCase& c, std::ostream* os)
{
    *os << c.name;
}

class WindowOutOfMemory : public testing::TestWithParam<AllocCase> {};

TEST_P(WindowOutOfMemory, LeavesLengthSamplesAndTextsAsTheyWere)
{
    FakeTrafficView view;
    view.byteCheck = "50";
    view.interval = "4";
    TrafficWindow window(view, CLocaleFormats(), heapMemory);
    window.InitTrafficWindow();
    for (std::int64_t s = 1; s <= 6; ++s)
        window.PushSample(s);
    const std::vector<std::int32_t> samples = window.TevrinData();
    const auto texts = view.texts;
    view.writes.clear();

    view.byteCheck = "70";
    view.interval = "100000"; // 400 000 bytes of samples
    {
        RefuseLargeAllocations refuse(100'000);
        EXPECT_THROW(GetParam().run(window, view), std::bad_alloc);
    }
    EXPECT_EQ(window.TevrinByteCheck(), GetParam().byteCheckAfter);
    EXPECT_EQ(window.TevrinInterval(), 4);
    EXPECT_EQ(window.TevrinData(), samples);
    EXPECT_TRUE(view.writes.empty());
    EXPECT_EQ(view.texts, texts);
    EXPECT_EQ(window.PushSample(10), 4 + 5 + 6 + 10);

    // With the memory there, the same text goes through.
    changeInterval(window, view);
    EXPECT_EQ(window.TevrinInterval(), 100000);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowOutOfMemory,
                         testing::Values(AllocCase{"EditIntervalChange", changeInterval, 50},
                                         AllocCase{"InitTrafficWindow",
                                                   [](TrafficWindow& w, const FakeTrafficView&) {
                                                       w.InitTrafficWindow();
                                                   },
                                                   70}),
                         [](const testing::TestParamInfo<AllocCase>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace tevrin::test
