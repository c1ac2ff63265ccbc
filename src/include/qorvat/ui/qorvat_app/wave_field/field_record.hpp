#pragma once
// The data the call screen's wave field is painted from, prepared before the
// frame draws: the radial positions of the pixels around the two call discs
// (rebuilt only when the geometry changes) and the colour histories of both
// sides (rebuilt from the level rings every frame).

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "qorvat/ui/qorvat_app/render/colours/call_strip.hpp"
#include "qorvat/ui/qorvat_app/wave_field/wave_field.hpp"
#include "qorvat/wave/call_screen_slots.hpp"

namespace qorvat::ui {

// What a record is prepared for: the canvas size and the square field box.
struct FieldKey {
  std::size_t canvas_width = 0, canvas_height = 0;
  std::int64_t left = 0, top = 0;
  std::size_t side = 0;
  friend bool operator==(const FieldKey&, const FieldKey&) = default;
};

struct WaveFieldRecord {
  FieldKey key;
  WaveFieldGeometry geometry;
};

// A position at or past the last entry: the black padding, no field.
inline constexpr std::uint16_t kNoFieldValue = 51200;
// A row's span when none of its pixels holds a value.
inline constexpr std::uint32_t kNoColumn = 4294967295u;

// The two disc centres of a field box (this device's, then the peer's) and
// their radius, in pixels.
struct FieldDiscs {
  std::array<double, 2> own{}, peer{};
  double radius = 0;
};
FieldDiscs field_discs(std::int64_t left, std::int64_t top, std::size_t side);

// The record of `key`. Work is in half pixels: centres and radius r doubled
// and rounded, R the rounded distance of the centres (at least r + 1); a pixel
// of the box around both circles of radius R holds, for each disc, 51200 when
// d² < r² or d² ≥ R², else 51200·(d² − r²)/(R² − r²). `map_a` is this
// device's disc, `map_b` the peer's. Spans are canvas columns.
WaveFieldRecord build_wave_field(const FieldKey& key);

// Rebuilds `record` when there is none or it was prepared for another key;
// answers whether it did.
bool ensure_wave_field(std::optional<WaveFieldRecord>& record, const FieldKey& key);

// Each side's colour history with its cache: `strips.first` is this device,
// `strips.second` the peer.
struct HaloHistory {
  StripPair strips;
  std::array<StripCache, 2> caches;
};

inline constexpr std::size_t kHistoryEntries = 200;

// The newest 200 entries of a side's ring, newest first (sequence numbers s,
// s − 1, …); a slot holding another sequence number, or a side without a
// ring, gives an empty entry.
using LevelCopy = std::array<wave::LevelSample, kHistoryEntries>;
LevelCopy copy_level_entries(const std::optional<wave::LevelRing>& ring);

// Copies the newest 200 entries of each side under the rings' lock (a slot
// holding another sequence number, or a side without a ring, gives empty
// entries) and colours them after it. Without rings both histories and their
// caches are emptied.
void rebuild_halo_history(const wave::LevelRings& rings, HaloHistory& history);

}  // namespace qorvat::ui
