#include "base/heap.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace base {

namespace {

// Larger buffers (bulk file and blob data) are still mapped on their own and
// returned whole when freed.
constexpr int kMapAbove = 4 << 20;
// Free memory at the heap top kept before it is handed back.
constexpr int kKeepFree = 32 << 20;

}  // namespace

bool tune_heap() noexcept {
#if defined(__GLIBC__)
  const bool mapped = ::mallopt(M_MMAP_THRESHOLD, kMapAbove) == 1;
  const bool trimmed = ::mallopt(M_TRIM_THRESHOLD, kKeepFree) == 1;
  return mapped && trimmed;
#else
  return false;
#endif
}

}  // namespace base
