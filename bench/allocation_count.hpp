#pragma once
// Heap allocations are counted, so a benchmark can report them per call. Include
// it in one source of a benchmark binary only: it replaces the global operators.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace qorvat::bench {
inline std::atomic<std::uint64_t> allocations{0};
}  // namespace qorvat::bench

[[gnu::noinline]] void* operator new(std::size_t n) {
  qorvat::bench::allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
