#pragma once
// Wiping a growable buffer whole: what it holds and what an earlier shrink
// left behind in its capacity.

#include <vector>

#include "base/secret.hpp"

namespace base {

// Zeroes the buffer's bytes, empties it, then zeroes its whole capacity. The
// allocation stays.
template <class T, class A>
void wipe_whole(std::vector<T, A>& buffer) noexcept {
  wipe(buffer.data(), buffer.size() * sizeof(T));
  buffer.clear();
  wipe(buffer.data(), buffer.capacity() * sizeof(T));
}

}  // namespace base
