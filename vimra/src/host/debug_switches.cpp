#include "vimra/host/debug_switches.hpp"

#include <array>
#include <atomic>

namespace vimra::host {
namespace {

// Relaxed atomics: written and read on the UI thread, but never a data race
// should a test or a worker look.
std::array<std::atomic<std::uint8_t>, kDebugSwitchCount> g_switches{};

}  // namespace

std::uint8_t debug_switch(DebugSwitch s) noexcept {
  return g_switches[static_cast<std::size_t>(s)].load(std::memory_order_relaxed);
}

void set_debug_switch(DebugSwitch s, std::uint8_t value) noexcept {
  g_switches[static_cast<std::size_t>(s)].store(value, std::memory_order_relaxed);
}

}  // namespace vimra::host
