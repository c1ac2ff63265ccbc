// Colours derived from data: the gamut conversion, a party's colour, the call
// strips and their head colour, a recording's bars and column colours, link
// badges and the selected pill.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "qorvat/ui/colour_convert/colour_convert.hpp"
#include "qorvat/ui/qorvat_app/render/colours/call_strip.hpp"
#include "qorvat/ui/qorvat_app/render/colours/chroma.hpp"
#include "qorvat/ui/qorvat_app/render/colours/link_badges.hpp"
#include "qorvat/ui/qorvat_app/render/colours/party_colour.hpp"
#include "qorvat/ui/qorvat_app/render/colours/recording_colours.hpp"

namespace qorvat::ui {
namespace {

// Bytes count up from first and wrap at 256, so ids with different first values differ in every
// byte.
std::array<std::uint8_t, 32> colour_test_id(std::uint8_t first) {
  std::array<std::uint8_t, 32> id{};
  for (std::size_t i = 0; i < id.size(); ++i) id[i] = static_cast<std::uint8_t>(first + i);
  return id;
}

// Undoes the painter encoding, which stores 255 minus each channel, and ignores the top byte.
// 0xFFAC0264 gives (83, 253, 155).
std::array<int, 3> painter_rgb(std::uint32_t painter) {
  return {255 - static_cast<int>((painter >> 16) & 0xFF), 255 - static_cast<int>((painter >> 8) & 0xFF),
          255 - static_cast<int>(painter & 0xFF)};
}

TEST(ColourConvert, MapsTheKnownColours) {
  struct Case {
    std::vector<std::uint8_t> in, out;
  };
  // Bytes that do not complete a pixel are dropped: two bytes give nothing and seven give two
  // pixels. Black, white and grey stay as they are, while the pure primaries pick up some of
  // another channel.
  const std::vector<Case> cases = {
      {{}, {}},
      {{1, 2}, {}},
      {{0, 0, 0, 255, 255, 255, 9}, {0, 0, 0, 255, 255, 255}},
      {{128, 128, 128}, {128, 128, 128}},
      {{0, 255, 0}, {0, 255, 26}},
      {{255, 0, 0}, {255, 0, 4}},
      {{0, 0, 255}, {55, 0, 253}},
  };
  for (const Case& c : cases) EXPECT_EQ(convert_rgb_gamut(c.in), c.out) << c.in.size();
}

TEST(ColourConvert, EightPixelStepsMatchTheOnePixelRule) {
  // A sweep of colours whose pixel count leaves every remainder of 8 in turn.
  std::vector<std::uint8_t> sweep;
  for (int r = 0; r < 256; r += 5) {
    for (int g = 0; g < 256; g += 15) {
      for (int b = 0; b < 256; b += 51) sweep.insert(sweep.end(), {static_cast<std::uint8_t>(r),
                                                                    static_cast<std::uint8_t>(g),
                                                                    static_cast<std::uint8_t>(b)});
    }
  }
  // The sweep has 52 · 18 · 6 = 5616 pixels, a multiple of 8. Taking off 1 and 3 leaves tails of 7
  // and 5; 7 alone has no full group of eight, and 9 and 17 leave a tail of one.
  for (std::size_t pixels : {sweep.size() / 3, sweep.size() / 3 - 1, sweep.size() / 3 - 3, std::size_t{7},
                             std::size_t{9}, std::size_t{17}}) {
    const std::span<const std::uint8_t> in(sweep.data(), pixels * 3);
    const std::vector<std::uint8_t> out = convert_rgb_gamut(in);
    ASSERT_EQ(out.size(), in.size());
    for (std::size_t i = 0; i < in.size(); i += 3) {
      const auto want = convert_rgb_pixel(in[i], in[i + 1], in[i + 2]);
      ASSERT_EQ((std::array<std::uint8_t, 3>{out[i], out[i + 1], out[i + 2]}), want)
          << "pixel " << i / 3 << " of " << pixels;
    }
  }
}

TEST(PartyColour, PinnedForFixedIdsAndInGamut) {
  // The same ids give these colours on every device and every run.
  const std::array<std::pair<std::uint8_t, std::uint32_t>, 3> pinned = {{
      {0x00, 0xFFAC0264u}, {0x40, 0xFF2C7E16u}, {0xA7, 0xFF17B237u},
  }};
  for (const auto& [first, want] : pinned) {
    const std::uint32_t c = party_colour(colour_test_id(first));
    EXPECT_EQ(c >> 24, 0xFFu) << int{first};
    EXPECT_EQ(c, party_colour(colour_test_id(first)));
    EXPECT_EQ(c, want) << std::hex << c;
    const auto rgb = painter_rgb(c);
    EXPECT_FALSE(rgb[0] == rgb[1] && rgb[1] == rgb[2]) << "an in-gamut pick, not the grey fallback";
  }
  // Different ids spread over different colours.
  EXPECT_NE(party_colour(colour_test_id(0)), party_colour(colour_test_id(1)));
}

TEST(PartyColour, KeyOfTwoIdsIsTheirOrderedHash) {
  const auto a = colour_test_id(3), b = colour_test_id(9);
  const auto ab = party_colour_key(a, b);
  EXPECT_EQ(ab, party_colour_key(a, b));
  EXPECT_NE(ab, party_colour_key(b, a));
  std::vector<std::uint8_t> raw(a.begin(), a.end());
  raw.insert(raw.end(), b.begin(), b.end());
  // One joined input with an empty second part gives the same key, which pins plain concatenation
  // with no separator or length.
  EXPECT_EQ(ab, party_colour_key(raw, {}));
}

// The defaults are full energy with the first band strongest, which gives a reddish colour. The
// fields are positional: energy, three bands, key.
wave::LevelSample loud(std::int64_t key, float b1 = 1.0f, float b2 = 0.2f, float b3 = 0.05f) {
  return {1.0f, b1, b2, b3, key};
}

TEST(CallStrip, EmptyAndLongInputs) {
  StripCache cache;
  // Starts with a leftover entry, so the empty call must replace old content with a full-length
  // black strip.
  ColourStrip strip{{1, 2, 3}};
  call_colour_strip({}, cache, strip);
  EXPECT_EQ(strip, ColourStrip(kStripLength));
  EXPECT_EQ(cache.size(), kStripCacheSlots);

  std::vector<wave::LevelSample> samples;
  // 250 samples are more than the 200 a strip uses; the extra ones must not spill into the entries
  // from 200 on.
  for (std::int64_t k = 0; k < 250; ++k) samples.push_back(loud(1000 + k));
  call_colour_strip(samples, cache, strip);
  ASSERT_EQ(strip.size(), kStripLength);
  EXPECT_NE(strip[199], StripRgb{}) << "sample 199 keeps 1/200";
  EXPECT_EQ(strip[200], StripRgb{});
  EXPECT_EQ(strip[201], StripRgb{});
}

TEST(CallStrip, FadesWithAgeAndBlacksOutEmptyAndSilent) {
  StripCache cache;
  ColourStrip strip;
  std::vector<wave::LevelSample> samples(200, loud(0));
  // These keys share the low byte 7, so they compete for one cache slot and keep replacing each
  // other; the colours must still come out right.
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i].key = static_cast<std::int64_t>(i) * 256 + 7;
  samples[3].key = wave::kEmptySampleKey;
  samples[4].energy = 0.0f;
  samples[5].energy = std::nanf("");
  call_colour_strip(samples, cache, strip);
  // Entry 0 is not faded, so it is the reference for the others. The expected values use the same
  // truncating division as the fade.
  const StripRgb full = strip[0];
  EXPECT_GT(full.r, full.b);
  EXPECT_EQ(strip[199], (StripRgb{static_cast<std::uint16_t>(full.r / 200), static_cast<std::uint16_t>(full.g / 200),
                                  static_cast<std::uint16_t>(full.b / 200)}));
  EXPECT_EQ(strip[100].r, full.r * 100 / 200);
  for (std::size_t i : {3u, 4u, 5u}) EXPECT_EQ(strip[i], StripRgb{}) << i;
}

TEST(CallStrip, CachedKeyIsNotRecomputed) {
  StripCache cache(kStripCacheSlots);
  // The planted colour is red while the samples lean to blue, so the result tells a cache hit from
  // a recomputation. 0x312 matches its slot, and 0x313 finds 0x213 there and replaces it.
  cache[0x12] = {0x312, {4000, 10, 20}};
  cache[0x13] = {0x213, {4000, 10, 20}};  // another key in this slot: recomputed
  ColourStrip strip;
  const std::vector<wave::LevelSample> samples = {loud(0x312, 0.1f, 0.1f, 1.0f), loud(0x313, 0.1f, 0.1f, 1.0f)};
  call_colour_strip(samples, cache, strip);
  EXPECT_EQ(strip[0], (StripRgb{4000, 10, 20}));
  EXPECT_LT(strip[1].r, strip[1].b);
  EXPECT_EQ(cache[0x13].key, 0x313);
}

TEST(CallStrip, WrongSizedCacheIsReset) {
  // The key matches the sample and the stored colour is grey, so a bluish result shows the old
  // contents were dropped. Key 0x40 also maps to slot 64, beyond these three.
  StripCache cache(3, StripCacheSlot{0x40, {4000, 4000, 4000}});
  ColourStrip strip;
  call_colour_strip(std::vector{loud(0x40, 0.1f, 0.1f, 1.0f)}, cache, strip);
  EXPECT_EQ(cache.size(), kStripCacheSlots);
  EXPECT_LT(strip[0].r, strip[0].b);
}

TEST(StripHead, ColourOfTheHeadEntry) {
  const auto& t = encoding_table();
  EXPECT_EQ(t[0], 0u);
  EXPECT_EQ(t[4095], 255u);
  EXPECT_EQ(t[1024], 128u);  // √0.25 · 255 = 127.5… rounds up
  StripPair pair;
  EXPECT_EQ(strip_head_colour(pair, true), 0u) << "empty strip";
  pair.first = ColourStrip(kStripLength);
  EXPECT_EQ(strip_head_colour(pair, true), 0u) << "black entry";
  pair.first[0] = {4095, 0, 4095};
  pair.second = {{1024, 1024, 0}};
  EXPECT_EQ(strip_head_colour(pair, true), 0xFF00FF00u);
  // Repeats the rounding by hand: (64 + 32640) / 128 = 255, so the first two channels complement
  // to 0 and the top byte is 128 rather than 255.
  const std::uint32_t c = 128, v = (c / 2 + 128 * 255) / c;
  EXPECT_EQ(strip_head_colour(pair, false), c << 24 | (255 - v) << 16 | (255 - v) << 8 | 255u);
}

wave::RecordingSummary summary_of(std::vector<std::uint8_t> energy, std::vector<std::uint8_t> b1,
                                  std::vector<std::uint8_t> b2, std::vector<std::uint8_t> b3,
                                  std::uint64_t energy_scale) {
  wave::RecordingSummary s;
  s.n = energy.size();
  // The planes go end to end as energy, b1, b2, b3, the order the level and colour functions
  // index. Scales are fixed point with 2^56 as 1, so a band byte of 255 means about 1.
  for (const auto* plane : {&energy, &b1, &b2, &b3}) s.planes.insert(s.planes.end(), plane->begin(), plane->end());
  constexpr std::uint64_t kOne = std::uint64_t{1} << 56;
  s.scales = {energy_scale, kOne / 255, kOne / 255, kOne / 255};
  return s;
}

TEST(RecordingBars, EmptyAndShortSummaries) {
  wave::RecordingSummary none;
  EXPECT_EQ(recording_level_grid(none, 4, 3, 0.25f), std::vector<float>(12, 0.0f));
  EXPECT_EQ(recording_column_colours(none, 4), std::vector<std::uint32_t>(4, 0xFFFFFFFFu));
  wave::RecordingSummary lying = summary_of({255, 255}, {1, 1}, {1, 1}, {1, 1}, std::uint64_t{1} << 56);
  // The planes hold 8 bytes, enough for 2 samples. 1000 exceeds 8 / 4, so both functions must
  // return their defaults instead of reading past the end.
  lying.n = 1000;  // claims more samples than its planes hold
  EXPECT_EQ(recording_level_grid(lying, 4, 3, 0.25f), std::vector<float>(12, 0.0f));
  EXPECT_EQ(recording_column_colours(lying, 4), std::vector<std::uint32_t>(4, 0xFFFFFFFFu));
}

TEST(RecordingBars, GridFillsToEachLevelAndAverages) {
  // Energy scale 1/255 · 1/16: byte 255 reaches √(1/16) = 0.25 = the floor (full),
  // byte 64 reaches √(64/4080) ≈ 0.1252, half of R = 4.
  constexpr std::uint64_t kOne = std::uint64_t{1} << 56;
  const auto s = summary_of({255, 64, 0, 255}, {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}, kOne / 4080);
  const std::vector<float> grid = recording_level_grid(s, 2, 4, 0.25f);
  ASSERT_EQ(grid.size(), 8u);
  // About 2.004 rows, so byte 64 fills two cells and leaves roughly 0.004 in the third.
  const float half = static_cast<float>(std::sqrt(64.0 / 4080.0) / 0.25 * 4.0);
  // Column 0 holds samples 0 and 1, column 1 samples 2 and 3, each averaged.
  EXPECT_FLOAT_EQ(grid[0], 1.0f);
  EXPECT_FLOAT_EQ(grid[1], 1.0f);
  // Row 2 averages the full sample's 1 with that small remainder, about 0.502; row 3 is reached by
  // the full sample alone.
  EXPECT_FLOAT_EQ(grid[2], (1.0f + (half - 2.0f)) / 2.0f);
  EXPECT_FLOAT_EQ(grid[3], 0.5f);
  // A silent sample averaged with a full one leaves 0.5 in each cell of column 1.
  for (std::size_t r = 0; r < 4; ++r) EXPECT_FLOAT_EQ(grid[4 + r], 0.5f) << r;
}

TEST(RecordingBars, ColumnColoursFollowTheBands) {
  // Samples 0, 1 and 2 land in columns 0, 1 and 2, since 2 · 4 / 3 truncates to 2. The first is
  // strongest in band one and the last in band three. The energy scale has no effect because the
  // colours do not use it.
  const auto s = summary_of({9, 9, 9}, {255, 10, 10}, {10, 10, 10}, {10, 10, 255}, 1);
  const auto colours = recording_column_colours(s, 4);
  ASSERT_EQ(colours.size(), 4u);
  const auto red = painter_rgb(colours[0]), blue = painter_rgb(colours[2]);
  EXPECT_EQ(colours[0] >> 24, 0xFFu);
  EXPECT_GT(red[0], red[2]);
  EXPECT_GT(blue[2], blue[0]);
  EXPECT_EQ(colours[3], 0xFFFFFFFFu) << "column 3 holds no sample";
}

TEST(RecordingBars, ColumnCallbacksDim) {
  const std::vector<std::uint32_t> colours = {0xFF102030u, 0x80000000u, 0xFF00FF00u, 0xFFFFFFFFu};
  // 0x20 becomes (32 + 255) / 2 = 143, or 0x8F. The next case shows that a partial top byte is
  // kept while zero channels rise to 127.
  EXPECT_EQ(dim_column_colour(0xFF102030u), 0xFF878F97u);
  EXPECT_EQ(dim_column_colour(0x80000000u), 0x807F7F7Fu);
  struct Case {
    bool playing;
    std::optional<float> fraction;
    std::vector<bool> bright;
  };
  // The 0.74 case pins truncation: 2.96 columns brighten two. Without a fraction, or when not
  // playing, the whole row is dim, even at 1.0.
  const std::vector<Case> cases = {
      {true, 0.5f, {true, true, false, false}},
      {true, 0.74f, {true, true, false, false}},
      {true, std::nullopt, {false, false, false, false}},
      {false, 1.0f, {false, false, false, false}},
      {true, 1.0f, {true, true, true, true}},
  };
  for (const Case& c : cases) {
    const PlayedColumns state{colours, c.playing, c.fraction};
    for (std::size_t i = 0; i < colours.size(); ++i) {
      EXPECT_EQ(played_column_colour(state, i), c.bright[i] ? colours[i] : dim_column_colour(colours[i]))
          << c.playing << " " << c.fraction.value_or(-1) << " " << i;
    }
  }
  // Index 4 is one past the last column, so the result is 0 even when fully played.
  EXPECT_EQ(played_column_colour({colours, true, 1.0f}, 4), 0u);
  // With limited false the limit of 1 is ignored; with it true, the column at the limit is itself
  // dimmed.
  const FetchedColumns clear{colours, false, 1};
  const FetchedColumns limited{colours, true, 2};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    EXPECT_EQ(fetched_column_colour(clear, i), colours[i]);
    EXPECT_EQ(fetched_column_colour(limited, i), i >= 2 ? dim_column_colour(colours[i]) : colours[i]);
  }
}

TEST(LinkBadges, NamesAndColours) {
  EXPECT_EQ(link_kind_name(LinkBadge::lan), "LAN");
  EXPECT_EQ(link_kind_name(LinkBadge::direct), "Direct");
  EXPECT_EQ(link_kind_name(LinkBadge::wan), "WAN");
  EXPECT_EQ(link_kind_name(LinkBadge::relay), "Relay");
  EXPECT_EQ(link_kind_badge_colour(LinkBadge::lan), 0xFFFF2B1Fu);
  EXPECT_EQ(link_kind_badge_colour(LinkBadge::direct), 0xFFC8FF01u);
  EXPECT_EQ(link_kind_badge_colour(LinkBadge::wan), 0xFFFF10BBu);
  EXPECT_EQ(link_kind_badge_colour(LinkBadge::relay), 0xFF0058EDu);
  EXPECT_EQ(link_kind_badge_colour(LinkBadge::none), std::nullopt);
  // Equal arguments give a colour pair; differing ones give nothing.
  EXPECT_EQ(selected_pill_colours(3, 3), std::make_pair(0xFFFFBFE2u, 0xFFFF6FBEu));
  EXPECT_EQ(selected_pill_colours(2, 3), std::nullopt);
}

}  // namespace
}  // namespace qorvat::ui
