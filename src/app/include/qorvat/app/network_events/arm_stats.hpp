#pragma once
// What one pass of the drain spent per kind of update, and the durations the
// drain logs in whole milliseconds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "qorvat/network/status/status_update.hpp"

namespace qorvat::app {

// Whole milliseconds from `from` to `to`, rounded down; 0 when the clock went back.
std::uint64_t whole_ms(base::Clock::Monotonic from, base::Clock::Monotonic to) noexcept;

// Per kind, in the order the kinds were first seen in the pass.
class ArmStats {
 public:
  struct Entry {
    std::string_view name;
    std::uint32_t count = 0;
    std::uint64_t total_ms = 0;
  };

  ArmStats() { slot_.fill(kNone); }
  void add(std::size_t kind, std::uint64_t ms);
  const std::vector<Entry>& entries() const { return entries_; }
  // "{name} {total}ms x{count}" of the three costliest kinds, joined by ", ";
  // equal totals keep the order of first appearance.
  std::string top_arms() const;

 private:
  static constexpr std::uint8_t kNone = 0xFF;
  std::array<std::uint8_t, network::status::kStatusUpdateKinds> slot_;
  std::vector<Entry> entries_;
};

}  // namespace qorvat::app
