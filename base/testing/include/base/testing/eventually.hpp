#pragma once
// Waiting in a test for something another thread brings about: the condition is
// polled every few milliseconds, and the wait is always bounded.

#include <chrono>
#include <functional>
#include <thread>

namespace base::testing {

// True once `ready` holds; false when `bound` passed first.
inline bool eventually(const std::function<bool()>& ready, std::chrono::milliseconds bound = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace base::testing
