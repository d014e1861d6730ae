// The replaced global operator new and delete: every allocation carries its
// size in the 16 bytes in front of it (16 keeps the alignment of malloc).
#include "bench/memory_accounting.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
// The one global state of the benchmark. operator new takes no context, so
// what it counts lives at namespace scope; the benchmark runs on one thread,
// and only these functions and the replaced operators touch it.
struct byte_counts {
    std::size_t current = 0;
    std::size_t peak = 0;
};
byte_counts counts;
} // namespace

std::size_t mark_peak()
{
    counts.peak = counts.current;
    return counts.current;
}

std::size_t peak_since(std::size_t base) { return counts.peak - base; }

std::string mib(std::size_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", bytes / 1048576.0);
    return text;
}

void* operator new(std::size_t size)
{
    auto* p = static_cast<std::size_t*>(std::malloc(size + 16));
    if (p == nullptr)
        throw std::bad_alloc();
    p[0] = size;
    counts.current += size;
    counts.peak = std::max(counts.peak, counts.current);
    return reinterpret_cast<char*>(p) + 16;
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* q) noexcept
{
    if (q == nullptr)
        return;
    auto* p = reinterpret_cast<std::size_t*>(static_cast<char*>(q) - 16);
    counts.current -= p[0];
    std::free(p);
}
void operator delete[](void* q) noexcept { operator delete(q); }
void operator delete(void* q, std::size_t) noexcept { operator delete(q); }
void operator delete[](void* q, std::size_t) noexcept { operator delete(q); }
