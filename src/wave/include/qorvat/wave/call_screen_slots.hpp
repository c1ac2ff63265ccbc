#pragma once
// What the call engine and its video side leave for the call screen: the two
// sides' level rings, the beam and inset pictures, the calibration status, the
// tiers both sides send at, whether the microphone is silent, and the running
// totals of the wave field's paint time. Each value sits behind its own lock;
// a reader takes one lock at a time and only for the copy it needs.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include <limits>
#include <span>

#include "base/clock.hpp"
#include "qorvat/wave/band_split.hpp"
#include "qorvat/wave/call_media.hpp"

namespace qorvat::wave {

// A cell that never held an entry.
inline constexpr std::uint64_t kEmptyLevelSeq = std::uint64_t{1} << 63;

// One level entry of a side: four level values and its sequence number. A
// call's trace numbers its entries by frame (the frame index's two's
// complement bits): the energies of the whole sample, the low, the middle
// and the high band.
struct LevelEntry {
  std::array<float, 4> levels{};
  std::uint64_t seq = kEmptyLevelSeq;
};

inline constexpr std::size_t kLevelRingSlots = 256;

// A side's ring: an entry is found by the low 8 bits of its sequence number;
// `newest` is the sequence number of the newest entry written.
struct LevelRing {
  std::array<LevelEntry, kLevelRingSlots> slots{};
  std::uint64_t newest = 0;
  // A trace: whether `newest` holds a frame yet, and the band split its
  // samples run through.
  bool any = false;
  WaveBandFilter bands{};
};

// Side 0 this device, side 1 the peer. Absent outside a call.
struct LevelRingPair {
  std::array<std::optional<LevelRing>, 2> sides;
};

// The two rings behind one lock; absent until a call starts them.
class LevelRings {
 public:
  // Starts empty rings for both sides when there are none (a call begins;
  // rings a call left are kept), or drops them (it ends).
  void start();
  void stop();
  // Writes `levels` as the next entry of `side`; nothing without rings.
  void push(std::size_t side, const std::array<float, 4>& levels);
  // Records one frame's samples at `position` (samples on the grid) into the
  // trace of `side`: this device's sent frames (side 0), the peer's played
  // frames (side 1); nothing without rings.
  void record(std::size_t side, std::int64_t position, std::span<const std::int16_t> samples);
  // Runs `fn` with the rings (or none) while they are locked.
  template <class Fn>
  decltype(auto) read(Fn&& fn) const {
    const std::scoped_lock lock(mutex_);
    return fn(rings_);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<LevelRingPair> rings_;
};

// The calibration's state as the call screen shows it.
struct CalibrationStatus {
  enum class Kind : std::uint8_t { idle, looking, calibrated, not_calibrated };
  Kind kind = Kind::idle;
  // Calibrated: the note; not calibrated: the reason.
  std::string text;
  std::uint32_t target = 0;
  // When the result arrived.
  base::Clock::Monotonic at{};
  friend bool operator==(const CalibrationStatus&, const CalibrationStatus&) = default;
};

// One value behind its own mutex.
template <class T>
class Guarded {
 public:
  void put(T value) {
    const std::scoped_lock lock(mutex_);
    value_ = std::move(value);
  }
  T get() const {
    const std::scoped_lock lock(mutex_);
    return value_;
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

// The playback of a kept recording: the playing recording's hash, its position
// and its length in seconds.
struct RecordingPlayback {
  std::array<std::uint8_t, 32> hash{};
  double position = 0;
  double length = 0;
  friend bool operator==(const RecordingPlayback&, const RecordingPlayback&) = default;
};

struct CallScreenSlots {
  LevelRings level_rings;
  PictureSlot beam_picture;
  // Moves on each time the beam's picture is dropped (its decode side stopped).
  std::atomic<std::uint64_t> beam_picture_generation{0};
  PictureSlot inset_picture;
  Guarded<CalibrationStatus> calibration;
  // The tier index of the last media datagram received, and the tier this
  // device sends at; none before the first.
  Guarded<std::optional<std::uint8_t>> peer_tier;
  Guarded<std::optional<std::uint8_t>> own_tier;
  Guarded<bool> mic_silent;
  // The link figures, written each second by the engine and read without a
  // lock: the round trip in ms (0 until a call measured one, then its last
  // figure), the set windows of the jitter loss ring and the jitter target in
  // frames.
  std::atomic<std::uint32_t> rtt_ms{0};
  std::atomic<std::uint32_t> loss_ring{0};
  std::atomic<std::uint32_t> jitter_target{0};
  Guarded<std::optional<RecordingPlayback>> playback;
  // The wave field's paint time since the last report, and the paints counted.
  std::atomic<std::uint64_t> field_paint_ns{0};
  std::atomic<std::uint64_t> field_paints{0};
};

}  // namespace qorvat::wave
