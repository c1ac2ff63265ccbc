#pragma once
// Whether the user is looking: process-wide flags, all set at start. The host and
// the application write them on the UI thread; any thread may read them.

#include <atomic>

namespace qorvat::platform {

extern std::atomic<bool> window_visible;
extern std::atomic<bool> window_focused;

}  // namespace qorvat::platform
