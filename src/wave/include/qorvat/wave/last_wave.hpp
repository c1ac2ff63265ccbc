#pragma once
// The summary of the last wave this process ended: how long it ran, what its
// link measured, the windows it lost and recovered, the bitrate it ended at,
// its send gains and the re-aims of its gain. The call engine writes it when a
// wave ends; the settings pages read it. Empty until a wave ends.

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace qorvat::wave {

// One re-aim of the send gain: the engine's value for it and the gain before
// and after, in tenths.
struct GainReaim {
  std::uint32_t value = 0;
  std::uint32_t before_tenths = 0;
  std::uint32_t after_tenths = 0;
  friend bool operator==(const GainReaim&, const GainReaim&) = default;
};

// The bitrate tiers a wave climbs and drops through; the top one is "plaid".
inline constexpr std::uint8_t kTopBitrateTier = 4;

// Written once by the call engine at its end (GLOSSARY names each field's
// other name): windows_total are the peer's windows that opened,
// windows_recovered the fills received, buffer_gaps and frames_shed the
// render queue's underruns and late frames at the end.
struct WaveSummary {
  std::uint32_t link_ms = 0;  // the typical link time the Diagnostics line shows
  std::uint64_t windows_lost = 0;
  std::uint32_t buffer_depth = 0;
  std::uint32_t seconds = 0;
  std::uint64_t windows_total = 0;
  std::uint64_t windows_recovered = 0;
  std::uint8_t end_tier = 0;  // 0 … kTopBitrateTier
  std::uint64_t buffer_gaps = 0;
  std::uint64_t frames_shed = 0;
  std::uint32_t rtt_floor_ms = 0, rtt_typical_ms = 0, rtt_worst_ms = 0;
  std::uint32_t tier_climbs = 0, tier_drops = 0;
  std::uint32_t far_worst_second_lost = 0;
  std::uint32_t gain_start_tenths = 0, gain_end_tenths = 0;
  std::uint32_t voice_level = 0;
  bool same_network = false;
  std::vector<GainReaim> reaims;
  friend bool operator==(const WaveSummary&, const WaveSummary&) = default;
};

class LastWave {
 public:
  void set(const WaveSummary& summary) {
    std::lock_guard lock(mu_);
    summary_ = summary;
  }
  // A copy of the last wave's summary; none before the first wave ends.
  std::optional<WaveSummary> get() const {
    std::lock_guard lock(mu_);
    return summary_;
  }

 private:
  mutable std::mutex mu_;
  std::optional<WaveSummary> summary_;
};

}  // namespace qorvat::wave
