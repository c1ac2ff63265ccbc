#pragma once
// What the call engine hands the call screen: the level samples of each side,
// decoded video frames with their skip mask, the picture-in-picture slot and
// the summary of a stored recording.

#include <array>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>

#include "base/bytes.hpp"

namespace qorvat::wave {

// One level sample of a side: energy and three band levels; the key orders
// samples and `kEmptySampleKey` marks a slot without one.
inline constexpr std::int64_t kEmptySampleKey = std::numeric_limits<std::int64_t>::min();
struct LevelSample {
  float energy = 0;
  float band1 = 0, band2 = 0, band3 = 0;
  std::int64_t key = kEmptySampleKey;
};

// A decoded frame as it came from a peer: RGB bytes row by row and an
// optional skip mask of one byte per 2 × 2 block (row stride width / 2). The
// sizes are the sender's word; a painter checks them before it reads.
struct VideoFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  base::Bytes rgb;
  std::optional<base::Bytes> mask;
};

// The picture-in-picture frame the call side publishes and the render reads,
// one value under its own lock.
class PictureSlot {
 public:
  void put(std::optional<VideoFrame> frame) {
    const std::scoped_lock lock(mutex_);
    frame_ = std::move(frame);
  }
  // Runs `fn` with the frame (or none) while the slot is locked.
  template <class Fn>
  decltype(auto) read(Fn&& fn) const {
    const std::scoped_lock lock(mutex_);
    return fn(frame_);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<VideoFrame> frame_;
};

// A stored recording's summary: four planes of n bytes (energy, band 1, band
// 2, band 3) and one scale per plane, fixed point with 56 fraction bits.
struct RecordingSummary {
  base::Bytes planes;
  std::size_t n = 0;
  std::array<std::uint64_t, 4> scales{};
};

}  // namespace qorvat::wave
