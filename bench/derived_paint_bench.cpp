// The call field over a full 1920 × 1080 field on 1 and 8 pool threads, a
// 1280 × 720 video frame into 1920 × 1080, ordering 1,000 contacts, and one
// party colour.

#include <benchmark/benchmark.h>

#include <vector>

#include "qorvat/ui/qorvat_app/render/colours/party_colour.hpp"
#include "qorvat/ui/qorvat_app/render/panels/contact_list.hpp"
#include "qorvat/ui/qorvat_app/wave_field/video_frame.hpp"
#include "qorvat/ui/qorvat_app/wave_field/wave_field.hpp"
#include "vimra/par/row_bands.hpp"

namespace {

using namespace qorvat::ui;

// Times four pieces of drawing work on made-up input that is built once, before the timed loop.
// The two painters write through a canvas into a pixel buffer of this size, which is zeroed with
// the timer paused so that no pass starts on the previous picture. The ordering run sorts a fresh
// copy of its list, and the colour run changes its id on each pass.
constexpr std::size_t kW = 1920, kH = 1080;

void BM_WaveField(benchmark::State& state) {
  const FieldBox box{0, 0, kW, kH};
  WaveFieldGeometry g;
  g.box = box;
  // One full-width span per row and kW values per map, appended row by row, so the entry for (x,
  // k) sits at k * 1920 + x in both maps.
  for (std::size_t k = 0; k < kH; ++k) {
    g.spans.emplace_back(0, static_cast<std::uint32_t>(kW));
    for (std::size_t x = 0; x < kW; ++x) {
      // The remainder keeps the values below 51200: x = 1919 in row 0 gives 71003, stored as
      // 19803.
      g.map_a.push_back(static_cast<std::uint16_t>((x * 37 + k * 11) % 51200));
      g.map_b.push_back(static_cast<std::uint16_t>((x * 13 + k * 29) % 51200));
    }
  }
  StripPair strips{ColourStrip(kStripLength), ColourStrip(kStripLength)};
  for (std::size_t i = 0; i < kStripLength; ++i) {
    strips.first[i] = {static_cast<std::uint16_t>(i * 20), static_cast<std::uint16_t>(4000 - i * 19), 300};
    strips.second[i] = {100, static_cast<std::uint16_t>(i * 7), static_cast<std::uint16_t>(i * 19)};
  }
  std::vector<std::uint32_t> pixels(kW * kH, 0);
  vimra::paint::PixelRect damage;
  const vimra::paint::Canvas canvas(pixels, damage, kW, kH);
  // A named local, so that it lives through the whole loop; a temporary would be gone before the
  // first pass.
  const vimra::par::ThreadLimit limit(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(pixels.begin(), pixels.end(), 0u);
    state.ResumeTiming();
    paint_wave_field(canvas, g, box, strips, kFieldCap);
    benchmark::DoNotOptimize(pixels.data());
  }
}
// Wall time is reported because the default, the main thread's CPU time, would leave out work done
// on the pool threads.
BENCHMARK(BM_WaveField)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_VideoFrame(benchmark::State& state) {
  qorvat::wave::VideoFrame frame{1280, 720, base::Bytes(1280 * 720 * 3), std::nullopt};
  for (std::size_t i = 0; i < frame.rgb.size(); ++i) frame.rgb[i] = static_cast<std::uint8_t>(i * 7);
  std::vector<std::uint32_t> pixels(kW * kH, 0);
  vimra::paint::PixelRect damage;
  const vimra::paint::Canvas canvas(pixels, damage, kW, kH);
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(pixels.begin(), pixels.end(), 0u);
    state.ResumeTiming();
    draw_video_frame(canvas, 0, 0, kW, kH, frame, true);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_VideoFrame)->Unit(benchmark::kMillisecond);

void BM_ContactListOrder(benchmark::State& state) {
  constexpr std::size_t kN = 1000;
  std::vector<ListEntry> entries;
  std::vector<std::optional<qorvat::types::Id32>> tokens;
  std::vector<qorvat::conversation::Conversation> conversations;
  for (std::size_t i = 0; i < kN; ++i) {
    entries.push_back({ListKind::contact, i});
    qorvat::types::Id32 token{};
    // The multiplier is odd, so the low bits kept here differ for each i and no two contacts share
    // a token.
    for (std::size_t b = 0; b < 8; ++b) token[b] = static_cast<std::uint8_t>((i * 2654435761u) >> (b * 4));
    token[31] = static_cast<std::uint8_t>(i);
    tokens.emplace_back(token);
    qorvat::conversation::Conversation c;
    c.token = token;
    c.unread = i % 7 == 0 ? 1 : 0;
    for (std::int64_t r = 0; r < 3; ++r) {
      qorvat::conversation::MessageRow row;
      // 7919 shares no factor with 1000, so the conversations get 1,000 distinct times out of
      // index order: contact 1 has rows at 919000 to 919002.
      row.timestamp = static_cast<std::int64_t>((i * 7919) % 1000) * 1000 + r;
      c.rows.push_back(std::move(row));
    }
    conversations.push_back(std::move(c));
  }
  for (auto _ : state) {
    // The copy is part of the timing; without it, later passes would be handed a list that is
    // already ordered.
    std::vector<ListEntry> ordered = entries;
    const std::vector<ListSortKey> keys = contact_sort_keys(ordered, tokens, {}, conversations);
    contact_list_order(ordered, keys);
    benchmark::DoNotOptimize(ordered.data());
  }
}
BENCHMARK(BM_ContactListOrder)->Unit(benchmark::kMicrosecond);

void BM_PartyColour(benchmark::State& state) {
  std::array<std::uint8_t, 32> id{};
  std::uint8_t n = 0;
  for (auto _ : state) {
    // The byte wraps from 255 to 0, so the run cycles through 256 ids.
    id[0] = n++;
    benchmark::DoNotOptimize(party_colour(id));
  }
}
BENCHMARK(BM_PartyColour)->Unit(benchmark::kMicrosecond);

}  // namespace
