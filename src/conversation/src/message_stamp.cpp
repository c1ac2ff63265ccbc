/*
 * Hands out increasing message stamps across threads from one shared atomic, which stamps seen
 * elsewhere can push forward.
 */
#include "qorvat/conversation/message_stamp.hpp"

#include <atomic>
#include <limits>

namespace qorvat::conversation {
namespace {

std::atomic<std::int64_t> last_stamp{0};

}  // namespace

std::int64_t next_message_stamp(std::int64_t now) {
  std::int64_t last = last_stamp.load(std::memory_order_relaxed);
  for (;;) {
    // With last at 100, a clock of 90 gives 101. A failed exchange reloads last, so the stamp is
    // worked out anew.
    const std::int64_t stamp = now > last ? now : last + 1;
    if (last_stamp.compare_exchange_weak(last, stamp, std::memory_order_relaxed)) return stamp;
  }
}

void raise_message_stamp(std::int64_t seen) {
  std::int64_t last = last_stamp.load(std::memory_order_relaxed);
  while (seen > last && !last_stamp.compare_exchange_weak(last, seen, std::memory_order_relaxed)) {
  }
}

}  // namespace qorvat::conversation
