#pragma once
// Counts every heap allocation of a benchmark program, and of a module it
// loads (the benchmark programs export their allocation functions, so the
// module's references bind to these). Include it in the one source file of a
// program only: it defines the program's allocation functions.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace allocation_counter {
inline std::atomic<long long> allocations{0};

// Allocations so far.
inline long long Count() { return allocations.load(); }

// The allocations since before (a Count()), per iteration of state.
inline benchmark::Counter PerIteration(const benchmark::State& state, long long before) {
    return benchmark::Counter(static_cast<double>(Count() - before) / static_cast<double>(state.iterations()));
}
}  // namespace allocation_counter

// Never inlined, so that every call of the program and of the module counts.
[[gnu::noinline]] void* operator new(std::size_t size) {
    allocation_counter::allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) { return operator new(size); }
// GCC cannot tell that operator new above is the one these pair with.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
