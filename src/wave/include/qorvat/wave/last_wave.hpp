#pragma once
// The summary of the last wave this process ended: its link time, the windows
// it lost and the depth of its playout buffer. The call engine writes it when
// a wave ends; the settings pages read it. Empty until a wave ends.

#include <cstdint>
#include <mutex>
#include <optional>

namespace qorvat::wave {

struct WaveSummary {
  std::uint32_t link_ms = 0;  // 0: no wave yet
  std::uint32_t windows_lost = 0;
  std::uint32_t buffer_depth = 0;
  friend bool operator==(const WaveSummary&, const WaveSummary&) = default;
};

class LastWave {
 public:
  void set(const WaveSummary& summary) {
    std::lock_guard lock(mu_);
    summary_ = summary;
  }
  // The last wave's summary; none before the first wave ends or while its
  // link time is still 0.
  std::optional<WaveSummary> get() const {
    std::lock_guard lock(mu_);
    if (!summary_ || summary_->link_ms == 0) return std::nullopt;
    return summary_;
  }

 private:
  mutable std::mutex mu_;
  std::optional<WaveSummary> summary_;
};

}  // namespace qorvat::wave
