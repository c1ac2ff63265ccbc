/*
 * Prepares the geometry of a call's two-disc wave field and the level history for its halo. For
 * one FieldKey it gives the pixels of a clipped box their distance value from each disc, and the
 * record is reused until the key changes. Apart from that, the levels of both sides are copied out
 * of shared rings and made into colour strips.
 */
#include "qorvat/ui/qorvat_app/wave_field/field_record.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace qorvat::ui {
namespace {

// Converts to half-pixel units, so the distance work runs in integers: 10.25 becomes 21.
std::int64_t doubled(double v) { return static_cast<std::int64_t>(std::round(2.0 * v)); }

// Rounds down for negatives too, where plain division would round towards zero: -3 gives -2, not
// -1.
std::int64_t floor_half(std::int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// Runs from 0 at the disc's edge up with the squared distance. As d2 stays below big2, the
// quotient stays below kNoFieldValue, which marks pixels outside the ring.
std::uint16_t radial_value(std::int64_t d2, std::int64_t r2, std::int64_t big2) {
  if (d2 < r2 || d2 >= big2) return kNoFieldValue;
  return static_cast<std::uint16_t>(static_cast<std::uint64_t>(kNoFieldValue) * static_cast<std::uint64_t>(d2 - r2) /
                                    static_cast<std::uint64_t>(big2 - r2));
}

}  // namespace

LevelCopy copy_level_entries(const std::optional<wave::LevelRing>& ring) {
  LevelCopy out{};
  if (!ring) return out;
  const std::uint64_t s = ring->newest;
  for (std::uint64_t k = 0; k < kHistoryEntries && k < s; ++k) {
    const std::uint64_t want = s - k;
    const wave::LevelEntry& e = ring->slots[want & 0xFFu];
    // A slot with another sequence number doesn't hold the wanted entry, so position k keeps its
    // zeros.
    if (e.seq != want) continue;
    out[k] = {e.levels[0], e.levels[1], e.levels[2], e.levels[3], static_cast<std::int64_t>(want)};
  }
  return out;
}

// For a side of 240 at the origin, own is at (80, 160), peer at (160, 80), and the radius is 30.
FieldDiscs field_discs(std::int64_t left, std::int64_t top, std::size_t side) {
  const double s = static_cast<double>(side), x0 = static_cast<double>(left), y0 = static_cast<double>(top);
  return {{x0 + s / 3.0, y0 + 2.0 * s / 3.0}, {x0 + 2.0 * s / 3.0, y0 + s / 3.0}, s / 8.0};
}

WaveFieldRecord build_wave_field(const FieldKey& key) {
  WaveFieldRecord out{key, {}};
  const FieldDiscs discs = field_discs(key.left, key.top, key.side);
  const std::array<std::array<std::int64_t, 2>, 2> c = {
      {{doubled(discs.own[0]), doubled(discs.own[1])}, {doubled(discs.peer[0]), doubled(discs.peer[1])}}};
  const std::int64_t r = doubled(discs.radius);
  const double dx = static_cast<double>(c[1][0] - c[0][0]), dy = static_cast<double>(c[1][1] - c[0][1]);
  // The reach is the distance between the centres, but at least r + 1, so radial_value never
  // divides by zero.
  const std::int64_t big = std::max(static_cast<std::int64_t>(std::round(std::hypot(dx, dy))), r + 1);
  const auto clip = [](std::int64_t v, std::size_t limit) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(v, 0, static_cast<std::int64_t>(limit)));
  };
  const std::size_t x0 = clip(floor_half(std::min(c[0][0], c[1][0]) - big), key.canvas_width);
  const std::size_t x1 = clip(floor_half(std::max(c[0][0], c[1][0]) + big) + 1, key.canvas_width);
  const std::size_t y0 = clip(floor_half(std::min(c[0][1], c[1][1]) - big), key.canvas_height);
  const std::size_t y1 = clip(floor_half(std::max(c[0][1], c[1][1]) + big) + 1, key.canvas_height);
  WaveFieldGeometry& g = out.geometry;
  g.box = {x0, y0, x1 - x0, y1 - y0};
  const std::size_t cells = g.box.width * g.box.height;
  g.map_a.assign(cells, kNoFieldValue);
  g.map_b.assign(cells, kNoFieldValue);
  g.spans.assign(g.box.height, {kNoColumn, 0});
  const std::int64_t r2 = r * r, big2 = big * big;
  std::size_t at = 0;
  for (std::size_t y = y0; y < y1; ++y) {
    // A pixel's centre is at 2y + 1 in half-pixel units.
    const auto py = static_cast<std::int64_t>(2 * y + 1);
    auto& span = g.spans[y - y0];
    for (std::size_t x = x0; x < x1; ++x, ++at) {
      const auto px = static_cast<std::int64_t>(2 * x + 1);
      const auto d2 = [&](std::size_t i) {
        const std::int64_t ex = px - c[i][0], ey = py - c[i][1];
        return ex * ex + ey * ey;
      };
      g.map_a[at] = radial_value(d2(0), r2, big2);
      g.map_b[at] = radial_value(d2(1), r2, big2);
      // The span is half-open and covers both rings. A row without any value keeps its initial
      // {kNoColumn, 0}.
      if (g.map_a[at] < kNoFieldValue || g.map_b[at] < kNoFieldValue) {
        span.first = std::min(span.first, static_cast<std::uint32_t>(x));
        span.second = static_cast<std::uint32_t>(x + 1);
      }
    }
  }
  return out;
}

bool ensure_wave_field(std::optional<WaveFieldRecord>& record, const FieldKey& key) {
  if (record && record->key == key) return false;
  record = build_wave_field(key);
  return true;
}

void rebuild_halo_history(const wave::LevelRings& rings, HaloHistory& history) {
  std::array<LevelCopy, 2> copies{};
  // Only the copying happens inside the read; the colour work follows on the copies.
  const bool present = rings.read([&](const std::optional<wave::LevelRingPair>& pair) {
    if (!pair) return false;
    for (std::size_t side = 0; side < 2; ++side) copies[side] = copy_level_entries(pair->sides[side]);
    return true;
  });
  if (!present) {
    // Without rings the caches go as well, so nothing carries over into a later call.
    history = HaloHistory{};
    return;
  }
  call_colour_strip(copies[0], history.caches[0], history.strips.first);
  call_colour_strip(copies[1], history.caches[1], history.strips.second);
}

}  // namespace qorvat::ui
