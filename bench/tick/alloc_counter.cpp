/*
 * Counts the process's heap allocations in one atomic, which callers read before and after a
 * stretch of work to take the difference. In a plain build the C allocation functions are replaced
 * and pass each request on to glibc. Under AddressSanitizer global operator new and delete are
 * replaced instead. Frees are not counted.
 */
#include "alloc_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define TEVRIN_BENCH_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEVRIN_BENCH_SANITIZED 1
#endif
#endif

namespace {
// Constant-initialised, so allocations made by static constructors before main count too. Relaxed
// order suffices, as no other data is published through it.
std::atomic<std::uint64_t> g_allocations{0};
} // namespace

#ifndef TEVRIN_BENCH_SANITIZED

// glibc lets a program replace malloc; the replacements count and hand on to
// glibc's own allocator.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) noexcept
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

void* calloc(std::size_t n, std::size_t size) noexcept
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}

void* realloc(void* p, std::size_t size) noexcept
{
    // Counts one per call, even when the block is resized in place.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    // memalign does the counting; adding one here would count the request twice.
    return memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept
{
    void* p = memalign(alignment, size);
    // On failure *out stays untouched and the error is the return value.
    if (p == nullptr)
        return 12; // ENOMEM
    *out = p;
    return 0;
}

void free(void* p) noexcept
{
    __libc_free(p);
}
}

namespace tevrin::bench {
const char* allocationCounterKind()
{
    return "malloc";
}
} // namespace tevrin::bench

#else

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhaustion here, so zero bytes become one.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace tevrin::bench {
const char* allocationCounterKind()
{
    return "operator new (sanitizer build: malloc is the sanitizer's)";
}
} // namespace tevrin::bench

#endif

namespace tevrin::bench {
std::uint64_t allocationCount()
{
    return g_allocations.load(std::memory_order_relaxed);
}
} // namespace tevrin::bench
