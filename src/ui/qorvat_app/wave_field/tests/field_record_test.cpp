// The wave field record: radial values around the two call discs, the spans
// of rows, the rebuild only on a geometry change; and the colour histories
// copied from the level rings.

#include <gtest/gtest.h>

#include <cmath>

#include "qorvat/ui/qorvat_app/wave_field/field_record.hpp"

namespace qorvat::ui {
namespace {

constexpr FieldKey kField{400, 300, 100, 20, 121};

// Side 121 at (100, 20): own disc (140.33, 100.67), peer (180.67, 60.33),
// r = 15.125; doubled and rounded (281, 201), (361, 121), 30; R =
// round(√(80² + 80²)) = 113.
constexpr std::int64_t kBig = 113;

std::uint16_t own_value_at(const WaveFieldRecord& rec, std::size_t x, std::size_t y) {
  const FieldBox& b = rec.geometry.box;
  return rec.geometry.map_a[(y - b.top) * b.width + (x - b.left)];
}

TEST(FieldRecord, RadialValuesAtTheEdgesOfTheRing) {
  const WaveFieldRecord rec = build_wave_field(kField);
  // Box: x from (281 − 113) / 2 = 84 to (361 + 113) / 2 = 237, y from 4 to 157.
  EXPECT_EQ(rec.geometry.box, (FieldBox{84, 4, 154, 154}));
  // Pixel (154, 99) is at doubled (309, 199): d² = 28² + 2² = 788 < 900.
  EXPECT_EQ(own_value_at(rec, 154, 99), kNoFieldValue) << "inside the disc";
  // Pixel (154, 106) is at doubled (309, 213): d² = 28² + 12² = 928.
  EXPECT_EQ(own_value_at(rec, 154, 106), 51200u * (928 - 900) / (kBig * kBig - 900));
  // Pixel (149, 112) is at doubled (299, 225): d² = 18² + 24² = r².
  EXPECT_EQ(own_value_at(rec, 149, 112), 0u) << "at the disc's edge";
  // Pixel (197, 100) is at doubled (395, 201): d² = 114² ≥ R².
  EXPECT_EQ(own_value_at(rec, 197, 100), kNoFieldValue) << "beyond R";
}

TEST(FieldRecord, RowsWithoutValuesRecordNoSpan) {
  // A field whose box rows reach past the circles' reach at its corners.
  const WaveFieldRecord rec = build_wave_field(kField);
  const auto& spans = rec.geometry.spans;
  ASSERT_EQ(spans.size(), rec.geometry.box.height);
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const std::size_t y = rec.geometry.box.top + k;
    bool any = false;
    std::size_t first = SIZE_MAX, last = 0;
    for (std::size_t x = rec.geometry.box.left; x < rec.geometry.box.left + rec.geometry.box.width; ++x) {
      const std::size_t at = k * rec.geometry.box.width + (x - rec.geometry.box.left);
      if (rec.geometry.map_a[at] < kNoFieldValue || rec.geometry.map_b[at] < kNoFieldValue) {
        any = true;
        first = std::min(first, x);
        last = x + 1;
      }
    }
    if (!any) {
      EXPECT_EQ(spans[k], (std::pair<std::uint32_t, std::uint32_t>{kNoColumn, 0})) << y;
    } else {
      EXPECT_EQ(spans[k], (std::pair<std::uint32_t, std::uint32_t>(first, last))) << y;
    }
  }
  // Side 120: the peer's doubled centre y is 120 and R 113, so the box's top
  // row (doubled y 7) lies exactly R above it and holds no value.
  const WaveFieldRecord even = build_wave_field({400, 300, 100, 20, 120});
  EXPECT_EQ(even.geometry.box.top, 3u);
  EXPECT_EQ(even.geometry.spans.front(), (std::pair<std::uint32_t, std::uint32_t>{kNoColumn, 0}));
  // A tiny field on a canvas cut through it: clipped box, values still whole.
  const WaveFieldRecord cut = build_wave_field({50, 40, 0, 0, 60});
  EXPECT_LE(cut.geometry.box.left + cut.geometry.box.width, 50u);
  EXPECT_LE(cut.geometry.box.top + cut.geometry.box.height, 40u);
  EXPECT_EQ(cut.geometry.map_a.size(), cut.geometry.box.width * cut.geometry.box.height);
}

TEST(FieldRecord, RebuiltOnlyWhenTheGeometryChanges) {
  std::optional<WaveFieldRecord> rec;
  EXPECT_TRUE(ensure_wave_field(rec, kField));
  const auto* kept = rec->geometry.map_a.data();
  EXPECT_FALSE(ensure_wave_field(rec, kField));
  EXPECT_EQ(rec->geometry.map_a.data(), kept) << "an unchanged box keeps the record";
  FieldKey wider = kField;
  wider.canvas_width = 401;
  EXPECT_TRUE(ensure_wave_field(rec, wider));
  FieldKey moved = wider;
  moved.top = 21;
  EXPECT_TRUE(ensure_wave_field(rec, moved));
  EXPECT_EQ(rec->key, moved);
}

wave::LevelEntry loud_entry(std::uint64_t seq) { return {{0.5f, 0.3f, 0.2f, 0.1f}, seq}; }

TEST(HaloHistory, CopiedFromTheRingsNewestFirst) {
  wave::LevelRings rings;
  HaloHistory history;
  history.strips.first.assign(kStripLength, StripRgb{1, 1, 1});
  rebuild_halo_history(rings, history);
  EXPECT_TRUE(history.strips.first.empty()) << "absent rings empty both histories";
  EXPECT_TRUE(history.strips.second.empty());
  EXPECT_TRUE(history.caches[0].empty());

  rings.start();
  for (int i = 0; i < 300; ++i) rings.push(1, {0.5f, 0.3f, 0.2f, 0.1f});
  rings.push(0, {0.5f, 0.3f, 0.2f, 0.1f});
  rebuild_halo_history(rings, history);
  ASSERT_EQ(history.strips.first.size(), kStripLength);
  ASSERT_EQ(history.strips.second.size(), kStripLength);
  EXPECT_NE(history.strips.first[0], StripRgb{}) << "this device's one entry";
  EXPECT_EQ(history.strips.first[1], StripRgb{}) << "no older entry: black";
  for (std::size_t k = 0; k < kHistoryEntries; ++k) EXPECT_NE(history.strips.second[k], StripRgb{}) << k;
  EXPECT_EQ(history.strips.second[200], StripRgb{});
  EXPECT_EQ(history.strips.second[201], StripRgb{});
  EXPECT_GT(history.strips.second[0].r, history.strips.second[150].r) << "older entries fade";
}

TEST(HaloHistory, StaleSlotsGiveEmptyEntries) {
  // Newest 300: slot 300 − 3 holds an entry of the next lap (a writer that
  // raced ahead), slot 300 − 5 one of the lap before.
  std::optional<wave::LevelRing> ring{std::in_place};
  ring->newest = 300;
  for (std::uint64_t s = 45; s <= 300; ++s) ring->slots[s & 0xFF] = loud_entry(s);
  ring->slots[(300 - 3) & 0xFF] = loud_entry(300 - 3 + 256);
  ring->slots[(300 - 5) & 0xFF] = loud_entry(300 - 5 - 256);
  const LevelCopy got = copy_level_entries(ring);
  for (std::size_t k = 0; k < kHistoryEntries; ++k) {
    const bool stale = k == 3 || k == 5;
    EXPECT_EQ(got[k].key, stale ? wave::kEmptySampleKey : static_cast<std::int64_t>(300 - k)) << k;
  }
  // A young ring: entries before the first are empty, never slot 0's zeros.
  std::optional<wave::LevelRing> young{std::in_place};
  young->newest = 2;
  young->slots[1] = loud_entry(1);
  young->slots[2] = loud_entry(2);
  const LevelCopy few = copy_level_entries(young);
  EXPECT_EQ(few[0].key, 2);
  EXPECT_EQ(few[1].key, 1);
  EXPECT_EQ(few[2].key, wave::kEmptySampleKey);
  EXPECT_EQ(copy_level_entries(std::nullopt)[0].key, wave::kEmptySampleKey) << "a side without a ring";
}

}  // namespace
}  // namespace qorvat::ui
