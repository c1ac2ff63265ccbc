#pragma once
// Waiting in a test for something another thread brings about: the condition is
// polled every few milliseconds, and the wait is always bounded.

#include <chrono>
#include <functional>
#include <thread>

namespace base::testing {

// How long a test waits for what another thread or a socket brings about before it calls the
// wait failed. Only a backstop against a hang: a wait ends when its event comes, and a starved
// machine (the suite beside a full load) must never reach it. It stays under the test runner's
// time-out (the Makefile's TEST_TIMEOUT) so that a hang fails with the test's own message.
inline constexpr std::chrono::seconds kEventBound{120};

// True once `ready` holds; false when `bound` passed first.
inline bool eventually(const std::function<bool()>& ready, std::chrono::milliseconds bound = kEventBound) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!ready()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace base::testing
