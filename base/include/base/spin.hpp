#pragma once
// A short busy wait before a thread goes to sleep. A reply that arrives within
// a few microseconds is then taken at once, without the sleep and the wake-up
// that a condition variable costs on each side.

#include <chrono>

namespace base {

// Tells the core that this is a busy-wait loop.
inline void cpu_relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield" ::: "memory");
#endif
}

// Polls `ready` for about `budget`, or until the thread is seen to have been
// descheduled; true as soon as it holds. A hint only: the caller still waits
// for its condition the usual way when this gives up.
template <class Ready>
bool spin_until_ready(std::chrono::nanoseconds budget, Ready&& ready) {
  if (ready()) return true;
  if (budget <= std::chrono::nanoseconds::zero()) return false;
  // A gap this long between two looks at the clock means the thread lost its
  // core: with none to spare, sleeping lets the other side run sooner.
  constexpr std::chrono::microseconds kDescheduled{20};
  auto last = std::chrono::steady_clock::now();
  const auto deadline = last + budget;
  for (;;) {
    for (int i = 0; i < 32; ++i) {
      cpu_relax();
      if (ready()) return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline || now - last > kDescheduled) return ready();
    last = now;
  }
}

}  // namespace base
