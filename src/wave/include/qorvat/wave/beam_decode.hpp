#pragma once
// What the decode thread "beam-decode" does with the frames the receive thread
// completed: it puts them back in frame-number order, waits for a missing one
// only until a frame six or more numbers past it is pending, and follows the
// peer's announced parameters. There is no H.264 decoder on this platform: a
// frame that comes up in order is reported and dropped, so only the frames
// given up count in its closing line.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "qorvat/wave/beam_slots.hpp"
#include "qorvat/wave/wave_log.hpp"

namespace qorvat::wave {

// A gap is given up once a frame this many numbers past it is pending.
inline constexpr std::uint32_t kBeamGapGiveUp = 6;

// The decode counts of the closing line. Without a decoder only `lost` moves.
struct BeamDecodeCounts {
  std::uint64_t pictures = 0;
  std::uint64_t concealed = 0;
  std::uint64_t holes = 0;
  std::uint64_t failures = 0;
  std::uint64_t lost = 0;
  friend bool operator==(const BeamDecodeCounts&, const BeamDecodeCounts&) = default;
};

class BeamReorder {
 public:
  explicit BeamReorder(WaveLog& log) : log_(log) {}

  // A "BEAM: peer beam" line when `info` differs from the parameters last seen.
  void note_parameters(const std::optional<BeamStreamInfo>& info);
  // Takes `frames` in their order (the first frame ever sets the start; one
  // below the expected number is dropped, one already pending replaced), then
  // shows whatever comes up in order.
  void take(std::vector<BeamFrame> frames);

  const BeamDecodeCounts& counts() const { return counts_; }
  std::optional<std::uint32_t> expected() const { return expected_; }
  std::size_t pending() const { return pending_.size(); }
  // Frames that came up in order (and were dropped for want of a decoder).
  std::uint64_t shown() const { return shown_; }

 private:
  void show_in_order();

  WaveLog& log_;
  std::optional<std::uint32_t> expected_;
  std::map<std::uint32_t, BeamFrame> pending_;
  std::optional<BeamStreamInfo> last_;
  BeamDecodeCounts counts_;
  std::uint64_t shown_ = 0;
};

}  // namespace qorvat::wave
