#pragma once
// The test binary's heap hook: while a watch is open, every allocation is counted
// and the largest is kept.

#include <cstddef>

namespace qxd::testing {

class AllocationWatch {
 public:
  AllocationWatch();
  ~AllocationWatch();
  AllocationWatch(const AllocationWatch&) = delete;
  AllocationWatch& operator=(const AllocationWatch&) = delete;

  std::size_t count() const;
  std::size_t largest() const;
};

}  // namespace qxd::testing
