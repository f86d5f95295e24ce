#pragma once

#include <cstdint>

namespace tevrin::bench {

// Heap allocations made by this process so far (malloc and friends, which
// operator new and Qt's containers use too).
std::uint64_t allocationCount();
// What allocationCount() counts: "malloc" or, in sanitizer builds where the
// sanitizer owns malloc, "operator new" only.
const char* allocationCounterKind();

} // namespace tevrin::bench
