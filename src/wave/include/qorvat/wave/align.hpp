#pragma once
// Two timelines of the call engine. The capture clock lock fits the device's
// sample counter to its capture time stamps, anchors the first sample at its
// position on the shared 48 kHz grid and keeps the stream within a sample of
// the grid by slipping single samples in or out at a frame's quietest,
// smoothest point; it cuts the stream into named 240-sample frames. The peer
// path follows the address the peer's media arrives from.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/wave/audio_bridge.hpp"
#include "qorvat/wave/media_slots.hpp"
#include "qorvat/wave/wave_log.hpp"

namespace qorvat::wave {

inline constexpr double kNominalTicksPerSample = 29'591.829708333335;
// A HAL time this far from the fit's prediction (10 ms) throws the fit away.
inline constexpr std::int64_t kFitJumpTicks = 14'204'079;
inline constexpr std::int64_t kFitSpanSamples = 480'000;

// A frame on the grid: `position` is its first sample's grid index (a
// multiple of 240); the words are 24-bit samples.
struct CaptureFrame {
  std::int64_t position = 0;
  std::array<std::int32_t, kFrameSamples> samples{};
};

// The slip controller, stepped every 100 ms with the held phase: +1 to insert
// a sample, -1 to delete one, 0 to leave the chunk alone.
class SlipControl {
 public:
  int step(double held_phase);
  void reset_control() { control_ = 0; }
  double integral() const { return integral_; }
  double control() const { return control_; }

 private:
  double integral_ = 0;
  double control_ = 0;
};

// The sample index a slip goes at: the least |s[i]| + 4|s[i] - s[i-1]|, the
// earliest on ties; s[-1] is `previous`, and without it index 0 is no candidate.
std::size_t slip_index(std::span<const std::int32_t> chunk, std::optional<std::int32_t> previous);

class ClockLock {
 public:
  // One captured chunk of exactly 240 samples; the frames it completes.
  std::vector<CaptureFrame> push(const CaptureChunk& chunk);

  std::size_t fit_points() const { return points_.size(); }
  double slope() const { return slope_; }
  double residual() const { return residual_; }
  std::optional<std::int64_t> anchor() const { return anchor_; }
  std::size_t waiting() const { return accumulator_.size(); }
  double phase_raw() const { return phase_raw_; }
  double phase_held() const { return phase_held_; }
  std::uint64_t slips_inserted() const { return inserted_; }
  std::uint64_t slips_deleted() const { return deleted_; }
  std::uint64_t re_anchors() const { return re_anchors_; }
  std::uint64_t re_aligns() const { return re_aligns_; }
  // The device clock's rate against the grid in ppm, with two points or more.
  std::optional<double> adc_ppm() const;
  double residual_ns() const;

 private:
  struct Point {
    std::int64_t x = 0;
    std::int64_t y = 0;
  };
  std::int64_t predict(std::int64_t position) const;
  void refit();
  void drop_stream();
  void anchor_at(std::int64_t t);

  std::deque<Point> points_;
  double slope_ = 0;
  std::int64_t origin_x_ = 0;
  double origin_y_ = 0;
  double residual_ = 0;
  std::optional<std::int64_t> anchor_;
  std::vector<std::int32_t> accumulator_;
  std::optional<std::int32_t> previous_last_;
  double phase_raw_ = 0;
  double phase_held_ = 0;
  SlipControl slips_;
  std::uint64_t chunks_ = 0;
  std::uint64_t inserted_ = 0, deleted_ = 0, re_anchors_ = 0, re_aligns_ = 0;
  bool re_anchor_requested_ = false;
};

// What one media datagram did to the path: its LAN-class value when it changed.
struct PathChange {
  bool moved = false;
  std::optional<bool> lan_class;
};

class PeerPath {
 public:
  PeerPath(const SocketAddr& start, bool lan_class) : current_(start), lan_class_(lan_class) {}

  // An opened media datagram's source and seq (before its parts are handled).
  PathChange on_media(const SocketAddr& from, std::uint32_t seq, MediaSlots& slots, WaveLog& log);
  // After the datagram's parts are handled: media has flowed.
  void media_handled() { flowed_ = true; }
  // Once per engine pass: the pending express target, if any.
  void on_express(MediaSlots& slots, WaveLog& log);

  const SocketAddr& current() const { return current_; }
  bool lan_class() const { return lan_class_; }
  bool flowed() const { return flowed_; }

 private:
  SocketAddr current_;
  std::uint32_t newest_seq_ = 0;
  bool flowed_ = false;
  bool lan_class_;
};

}  // namespace qorvat::wave
