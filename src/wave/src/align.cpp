/*
 * Turns captured chunks into fixed-size frames on a shared time grid, and follows the address a
 * call's peer sends from. Each chunk's position and timestamp feed a line fit, whose prediction
 * says where the chunk belongs on the grid. The gap between that place and the end of the buffered
 * stream is smoothed and steers single-sample slips, while a large gap restarts the stream.
 * Separately, media and express messages update one current peer address, which is also stored in
 * the shared slots for the call's media.
 */
#include "qorvat/wave/align.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "qorvat/wave/ladder.hpp"
#include "qorvat/wave/mod.hpp"

namespace qorvat::wave {
namespace {

constexpr std::int64_t kGridFrame = static_cast<std::int64_t>(kFrameSamples);

// Integer division rounds toward zero, so a negative remainder takes one frame more off: with
// 240-sample frames, -1 gives -240, and -240 stays put.
std::int64_t floor_to_frame(std::int64_t s) {
  const std::int64_t q = s / kGridFrame - ((s % kGridFrame) < 0 ? 1 : 0);
  return q * kGridFrame;
}

}  // namespace

// A clamped proportional-integral controller whose fractional output accumulates until it is worth
// a whole sample. From zero, a held error of 10 gives 0.02 + 0.5 = 0.52, so it returns 1 and
// carries -0.48 forward.
int SlipControl::step(double held) {
  integral_ = std::clamp(integral_ + held * 0.002, -1.0, 1.0);
  control_ = std::clamp(control_ + held * 0.05 + integral_, -1.5, 1.5);
  if (control_ > 0.5) {
    control_ -= 1;
    return 1;
  }
  if (control_ < -0.5) {
    control_ += 1;
    return -1;
  }
  return 0;
}

// Picks the sample where a slip is least audible: quiet, and close to its predecessor. After a
// previous 0, the chunk 100, 10, 12 costs 500, 370 and 20, so index 2 wins. Without a previous
// sample, index 0 has nothing to compare with and is skipped.
std::size_t slip_index(std::span<const std::int32_t> chunk, std::optional<std::int32_t> previous) {
  std::size_t best = previous ? 0 : 1;
  std::int64_t best_cost = -1;
  for (std::size_t i = previous ? 0 : 1; i < chunk.size(); ++i) {
    const std::int64_t s = chunk[i];
    const std::int64_t before = i == 0 ? *previous : chunk[i - 1];
    const std::int64_t cost = std::llabs(s) + 4 * std::llabs(s - before);
    if (best_cost < 0 || cost < best_cost) {
      best_cost = cost;
      best = i;
    }
  }
  return best;
}

std::int64_t ClockLock::predict(std::int64_t position) const {
  return static_cast<std::int64_t>(std::llround(slope_ * static_cast<double>(position - origin_x_) + origin_y_));
}

// Least squares on a line forced through the oldest point; a lone point falls back to the nominal
// slope. The origin then moves to the mean position along the same line.
void ClockLock::refit() {
  const Point first = points_.front();
  double sxy = 0, sxx = 0, sum_x = 0;
  for (const Point& p : points_) {
    const double dx = static_cast<double>(p.x - first.x);
    const double dy = static_cast<double>(p.y - first.y);
    sxy += dx * dy;
    sxx += dx * dx;
    sum_x += dx;
  }
  slope_ = sxx == 0 ? kNominalTicksPerSample : sxy / sxx;
  const double n = static_cast<double>(points_.size());
  origin_x_ = first.x + static_cast<std::int64_t>(std::llround(sum_x / n));
  origin_y_ = static_cast<double>(first.y) + slope_ * static_cast<double>(origin_x_ - first.x);
  double squares = 0;
  for (const Point& p : points_) {
    const double fitted = origin_y_ + slope_ * static_cast<double>(p.x - origin_x_);
    const double d = static_cast<double>(p.y) - fitted;
    squares += d * d;
  }
  residual_ = std::sqrt(squares / n);
}

// A slope below nominal means samples arrive faster than nominal, hence a positive result.
std::optional<double> ClockLock::adc_ppm() const {
  if (points_.size() < 2 || slope_ == 0) return std::nullopt;
  return (kNominalTicksPerSample / slope_ - 1) * 1'000'000;
}

double ClockLock::residual_ns() const { return residual_ * 1e9 / static_cast<double>(kOrvenTicksPerSecond); }

// Unfinished samples are discarded, but the fit is kept, so the stream can be anchored again from
// it.
void ClockLock::drop_stream() {
  anchor_.reset();
  accumulator_.clear();
  phase_held_ = 0;
  slips_.reset_control();
}

// Zeros fill the stretch from the frame boundary to the first sample, so the stream's end lands
// exactly on the predicted position.
void ClockLock::anchor_at(std::int64_t t) {
  const std::int64_t s = ticks_to_samples(t);
  anchor_ = floor_to_frame(s);
  accumulator_.assign(static_cast<std::size_t>(s - *anchor_), 0);
}

std::vector<CaptureFrame> ClockLock::push(const CaptureChunk& chunk) {
  const std::int64_t fp = chunk.frame_position;
  // A timestamp this far off the old fit is a clock jump; keeping the old points would bend the
  // new line.
  if (!points_.empty() && std::llabs(predict(fp) - chunk.hal_time) >= kFitJumpTicks) {
    points_.clear();
    slope_ = 0;
    origin_x_ = 0;
    origin_y_ = 0;
    residual_ = 0;
    re_anchor_requested_ = true;
  }
  // Positions stay strictly increasing, so a repeated or backward one adds no point.
  if (points_.empty() || points_.back().x < fp) points_.push_back({fp, chunk.hal_time});
  while (points_.back().x - points_.front().x > kFitSpanSamples) points_.pop_front();
  refit();

  const std::int64_t t = predict(fp);
  if (std::exchange(re_anchor_requested_, false) && anchor_) {
    drop_stream();
    ++re_anchors_;
  }
  if (!anchor_) anchor_at(t);
  const auto stream_end = [&] { return *anchor_ + static_cast<std::int64_t>(accumulator_.size()); };
  // Positive when the stream is shorter than the clock says, which a positive slip corrects by
  // duplicating a sample.
  phase_raw_ = static_cast<double>(ticks_to_samples(t) - stream_end());
  if (std::abs(phase_raw_) > static_cast<double>(kGridFrame)) {
    drop_stream();
    ++re_aligns_;
    anchor_at(t);
    phase_raw_ = static_cast<double>(ticks_to_samples(t) - stream_end());
  }
  phase_held_ += (phase_raw_ - phase_held_) * 0.005;

  std::vector<std::int32_t> samples = chunk.samples;
  if (++chunks_ % 20 == 0) {
    const int slip = slips_.step(phase_held_);
    if (slip != 0) {
      const std::size_t i = slip_index(samples, previous_last_);
      if (slip > 0) {
        samples.insert(samples.begin() + static_cast<std::ptrdiff_t>(i), samples[i]);
        ++inserted_;
      } else {
        samples.erase(samples.begin() + static_cast<std::ptrdiff_t>(i));
        ++deleted_;
      }
    }
  }
  // Taken after the slip, so the next chunk is compared with the sample that really precedes it.
  previous_last_ = samples.back();
  accumulator_.insert(accumulator_.end(), samples.begin(), samples.end());

  std::vector<CaptureFrame> frames;
  std::size_t used = 0;
  // The anchor advances with every frame emitted, so it again names the first buffered sample once
  // the used ones are erased.
  while (accumulator_.size() - used >= kFrameSamples) {
    CaptureFrame& f = frames.emplace_back();
    f.position = *anchor_;
    std::copy_n(accumulator_.begin() + static_cast<std::ptrdiff_t>(used), kFrameSamples, f.samples.begin());
    used += kFrameSamples;
    *anchor_ += kGridFrame;
  }
  accumulator_.erase(accumulator_.begin(), accumulator_.begin() + static_cast<std::ptrdiff_t>(used));
  return frames;
}

PathChange PeerPath::on_media(const SocketAddr& from, std::uint32_t seq, MediaSlots& slots, WaveLog& log) {
  PathChange change;
  // A late datagram from the former address must not pull the path back.
  if (flowed_ && seq <= newest_seq_) return change;
  const bool unspecified_v4 = !from.is_v6() && from.is_unspecified() && from.port == 0;
  if (unspecified_v4 || network::same_socket_addr(from, current_)) {
    newest_seq_ = seq;
    return change;
  }
  log.line("WAVE: peer media now from {} (was {})",
           {logging::LogValue::of_addr(from.to_log()), logging::LogValue::of_addr(current_.to_log())});
  current_ = from;
  store_wave_peer_addr(slots, from);
  newest_seq_ = seq;
  change.moved = true;
  const bool lan = is_lan_class(from);
  if (lan != lan_class_) {
    lan_class_ = lan;
    change.lan_class = lan;
    log.line("WAVE: plaid {} — the path is now {}", {logging::LogValue::of_text(lan ? "armed" : "off"),
                                                     logging::LogValue::of_text(lan ? "LAN-class" : "not LAN-class")});
  }
  return change;
}

void PeerPath::on_express(MediaSlots& slots, WaveLog& log) {
  const std::optional<SocketAddr> target = take_express_target(slots);
  if (!target || network::same_socket_addr(*target, current_)) return;
  // An express address is adopted only while media has not flowed; afterwards the working path
  // wins.
  if (!flowed_) {
    log.line("WAVE: peer re-anchored via express → {} (was {})",
             {logging::LogValue::of_addr(target->to_log()), logging::LogValue::of_addr(current_.to_log())});
    current_ = *target;
    store_wave_peer_addr(slots, *target);
    return;
  }
  log.line("WAVE: express named {} but media has flowed from {} — keeping the working path",
           {logging::LogValue::of_addr(target->to_log()), logging::LogValue::of_addr(current_.to_log())});
}

}  // namespace qorvat::wave
