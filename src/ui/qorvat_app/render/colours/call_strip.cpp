/*
 * Turns level samples into a strip of colours that fade with position, and derives one packed
 * colour from a strip's first entry. The caller's cache keeps the unfaded colour under the
 * sample's key and the fade is applied after the lookup, so a sample can move along the strip
 * without its colour being computed again.
 */
#include "qorvat/ui/qorvat_app/render/colours/call_strip.hpp"

#include <algorithm>
#include <cmath>

#include "qorvat/ui/qorvat_app/render/colours/chroma.hpp"

namespace qorvat::ui {
namespace {

StripRgb sample_colour(const wave::LevelSample& s) {
  // The comparison is false for NaN as well as negatives, so both become black. Energy 0.25 gives
  // strength 0.5.
  const double energy = s.energy > 0.0f ? static_cast<double>(s.energy) : 0.0;
  const double g = std::min(std::sqrt(energy), 1.0);
  if (g == 0.0) return {};
  const std::array<double, 3> mixed = chroma_step(s.band1, s.band2, s.band3);
  const auto scale = [g](double v) {
    return static_cast<std::uint16_t>(std::round(std::clamp(v * g, 0.0, 1.0) * 4095.0));
  };
  return {scale(mixed[0]), scale(mixed[1]), scale(mixed[2])};
}

}  // namespace

void call_colour_strip(std::span<const wave::LevelSample> samples, StripCache& cache, ColourStrip& out) {
  if (cache.size() != kStripCacheSlots) cache.assign(kStripCacheSlots, StripCacheSlot{});
  const std::size_t n = std::min(samples.size(), kStripSamples);
  out.assign(kStripLength, StripRgb{});
  for (std::size_t i = 0; i < n; ++i) {
    const wave::LevelSample& s = samples[i];
    if (s.key == wave::kEmptySampleKey) continue;
    // Keys 0x213 and 0x313 share slot 0x13, so the full key is compared and the later one replaces
    // the earlier.
    StripCacheSlot& slot = cache[static_cast<std::uint64_t>(s.key) & 0xFFu];
    if (slot.key != s.key) slot = {s.key, sample_colour(s)};
    const auto fade = [i](std::uint16_t c) {
      return static_cast<std::uint16_t>(std::uint32_t{c} * static_cast<std::uint32_t>(kStripSamples - i) / kStripSamples);
    };
    out[i] = {fade(slot.colour.r), fade(slot.colour.g), fade(slot.colour.b)};
  }
}

std::uint32_t strip_head_colour(const StripPair& strips, bool first) {
  const ColourStrip& strip = first ? strips.first : strips.second;
  if (strip.empty()) return 0;
  const auto& table = encoding_table();
  const StripRgb e = strip.front();
  const auto at = [&table](std::uint16_t v) { return table[std::min<std::size_t>(v, table.size() - 1)]; };
  const std::uint32_t c = at(std::max({e.r, e.g, e.b}));
  if (c == 0) return 0;
  // Divides by the largest channel with rounding and stores the complement; that largest value
  // becomes the top byte. Entry (1024, 1024, 0) encodes to (128, 128, 0) and gives 0x800000FF.
  const auto channel = [&](std::uint16_t v) { return 255u - std::min(255u, (c / 2 + at(v) * 255u) / c); };
  return c << 24 | channel(e.r) << 16 | channel(e.g) << 8 | channel(e.b);
}

}  // namespace qorvat::ui
