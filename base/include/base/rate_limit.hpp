#pragma once
// Limits on what outside senders can make this device do, counted in fixed
// windows on the caller's clock: a rate per key and in all, and the
// once-per-window report of refusals with a count of the rest. Both keep at most
// a bounded number of keys, so a flood of new keys costs no more than one key.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "base/clock.hpp"

namespace base {

// At most `per_key` events per key and `total` in all in each window; the rest refused.
template <class Key, class Hash = std::hash<Key>>
class KeyedRateLimit {
 public:
  KeyedRateLimit(std::uint32_t per_key, std::uint32_t total, std::chrono::nanoseconds window)
      : per_key_(per_key), total_(total), window_(window) {}

  bool allow(const Key& key, Clock::Monotonic now) {
    if (!started_ || now - start_ >= window_ || now < start_) {
      counts_.clear();
      used_ = 0;
      start_ = now;
      started_ = true;
    }
    if (used_ >= total_) return false;
    std::uint32_t& n = counts_[key];  // at most `total` keys: each one admitted once
    if (n >= per_key_) return false;
    ++n;
    ++used_;
    return true;
  }

 private:
  std::uint32_t per_key_;
  std::uint32_t total_;
  std::chrono::nanoseconds window_;
  Clock::Monotonic start_{};
  bool started_ = false;
  std::uint32_t used_ = 0;
  std::unordered_map<Key, std::uint32_t, Hash> counts_;
};

// Which refusals to write: the first of each key in a window is written, the
// rest only counted. The count comes back either with the key's next refusal
// after its window (`earlier_suppressed`) or from drain() once the window is
// over. Past `max_keys` keys, refusals of new keys are counted together (the
// overflow) until drain() frees slots.
template <class Key, class Hash = std::hash<Key>>
class RefusalThrottle {
 public:
  explicit RefusalThrottle(std::chrono::nanoseconds window, std::size_t max_keys = 4096)
      : window_(window), max_keys_(max_keys) {}

  struct Verdict {
    bool write = false;                   // write this refusal
    std::uint64_t earlier_suppressed = 0;  // counted, not written, in this key's window just over
  };

  Verdict note(const Key& key, Clock::Monotonic now) {
    auto it = slots_.find(key);
    if (it != slots_.end()) {
      if (over(it->second.start, now)) {
        const std::uint64_t earlier = it->second.suppressed;
        it->second = Slot{now, 0};
        return Verdict{true, earlier};
      }
      ++it->second.suppressed;
      return Verdict{};
    }
    if (slots_.size() >= max_keys_) {
      if (overflow_ == 0) overflow_start_ = now;
      ++overflow_;
      return Verdict{};
    }
    slots_.emplace(key, Slot{now, 0});
    if (!oldest_ || now < *oldest_) oldest_ = now;
    return Verdict{true, 0};
  }

  // Forgets the keys whose window is over, calling each(&key, n) for those with
  // n refusals not written, and each(nullptr, n) for the overflow once its window
  // is over. Looks at the keys only when the oldest window may be over.
  template <class F>
  void drain(Clock::Monotonic now, F&& each) {
    if (overflow_ && over(overflow_start_, now)) {
      each(static_cast<const Key*>(nullptr), overflow_);
      overflow_ = 0;
    }
    if (!oldest_ || !over(*oldest_, now)) return;
    oldest_.reset();
    for (auto it = slots_.begin(); it != slots_.end();) {
      if (over(it->second.start, now)) {
        if (it->second.suppressed) each(&it->first, it->second.suppressed);
        it = slots_.erase(it);
      } else {
        if (!oldest_ || it->second.start < *oldest_) oldest_ = it->second.start;
        ++it;
      }
    }
  }

  std::size_t keys() const { return slots_.size(); }

 private:
  struct Slot {
    Clock::Monotonic start;
    std::uint64_t suppressed = 0;
  };
  bool over(Clock::Monotonic start, Clock::Monotonic now) const { return now < start || now - start >= window_; }

  std::chrono::nanoseconds window_;
  std::size_t max_keys_;
  std::unordered_map<Key, Slot, Hash> slots_;
  std::optional<Clock::Monotonic> oldest_;
  std::uint64_t overflow_ = 0;
  Clock::Monotonic overflow_start_{};
};

}  // namespace base
