#pragma once
// The application's event proxy as the threads beside the UI thread hold it: a
// shared callable that posts a 32-bit event code to the UI thread's event loop,
// waking it. Null when the program has no event loop to wake.

#include <cstdint>
#include <functional>
#include <memory>

namespace base {

using EventWake = std::shared_ptr<const std::function<void(std::uint32_t)>>;

// Calls `wake` with `code` when there is one.
inline void post_event(const EventWake& wake, std::uint32_t code) {
  if (wake && *wake) (*wake)(code);
}

}  // namespace base
