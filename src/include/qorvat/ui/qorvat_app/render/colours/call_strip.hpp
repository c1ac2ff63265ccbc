#pragma once
// The colour strips of a call: one colour per level sample of a side, newest
// first, fading with age, and the colour at a strip's head.

#include <cstdint>
#include <span>
#include <vector>

#include "qorvat/wave/call_media.hpp"

namespace qorvat::ui {

// Linear light on a 0..4095 scale.
struct StripRgb {
  std::uint16_t r = 0, g = 0, b = 0;
  friend bool operator==(const StripRgb&, const StripRgb&) = default;
};
using ColourStrip = std::vector<StripRgb>;

struct StripPair {
  ColourStrip first;
  ColourStrip second;
};

// Colours already worked out, by the low byte of the sample key.
struct StripCacheSlot {
  std::int64_t key = wave::kEmptySampleKey;
  StripRgb colour;
};
using StripCache = std::vector<StripCacheSlot>;

inline constexpr std::size_t kStripSamples = 200;
inline constexpr std::size_t kStripLength = 202;
inline constexpr std::size_t kStripCacheSlots = 256;

// `out` becomes the strip of the first 200 samples (newest first): an empty
// sample is black; any other takes its colour from the cache when the slot
// holds its key, else computes it (the chroma step of its bands scaled by
// min(√energy, 1)) and stores it there; sample i keeps (200 − i) / 200 of it.
// Black pads the strip to 202 entries. A cache not of 256 slots is reset.
void call_colour_strip(std::span<const wave::LevelSample> samples, StripCache& cache, ColourStrip& out);

// The painter colour of entry 0 of the first or the second strip: alpha from
// its brightest channel, the channels divided by it; 0 (transparent) when the
// strip is empty or the entry black.
std::uint32_t strip_head_colour(const StripPair& strips, bool first);

}  // namespace qorvat::ui
