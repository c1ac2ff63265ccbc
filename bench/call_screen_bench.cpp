// The call screen at 1920 × 1080 with the largest field that size allows
// (666 pixels; one pool thread), alone and in a whole frame; the wave field
// record of a 512-pixel box, the colour histories rebuilt from a warm cache,
// the seeded stand-in picture at 256; and a conversation with 20 previews and
// 10 waveforms, caches warm, as a whole frame and as the rows' media alone.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/avatar/seeded_noise.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/screens/call_screen.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_media_frame.hpp"
#include "qorvat/ui/qorvat_app/wave_field/field_record.hpp"
#include "qxd/orven_time.hpp"
#include "vimra/fake_shell.hpp"
#include "vimra/par/row_bands.hpp"
#include "vimra/text/renderer.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "app_bench.hpp"

namespace {

using namespace qorvat::ui;
namespace host = vimra::host;

// Times the drawing of a call and of a conversation's media, each both as a whole frame and as the
// drawing step alone, and then the costly parts of the call screen by themselves. The frame
// benchmarks share FullHdApp, whose only added contact is the peer of the call and of the
// conversation; start_wave needs that contact and fills the level rings the call screen reads.
// Setup and first frames run before the timed loops, so these measure repeated work. The counters
// report sizes and target counts, which show whether the intended amount was really drawn.
constexpr std::uint32_t kW = 1920, kH = 1080;
// At this zoom 24·s and H − 14.9·s meet: the field side is 666 pixels, the
// most a 1920 × 1080 canvas gives.
constexpr float kCallZoom = 0.3741f;

struct FullHdApp : qorvat::bench::AppBench {
  explicit FullHdApp(float zoom) : AppBench(kW, kH, zoom) {
    std::array<std::uint8_t, 32> seed{};
    seed.fill(0x11);
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(seed));
    // The party id is derived from the identity, so the seed has to be set first; the result is
    // dereferenced unchecked.
    own = *qorvat::types::party_id(app->identity, false);
    qorvat::types::Contact c;
    c.published_name = "Ada";
    c.id.fill(0x21);
    c.identity_key.fill(0x41);
    c.chain_woven = true;
    c.online = true;
    c.ip = qorvat::network::SocketAddr::v4({192, 168, 1, 20}, 4383);
    app->contacts.push_back(c);
  }

  qorvat::types::Id32 own{};
};

// Pushes n entries to each of the two sides. The first level swings between 0.05 and 0.35 on side
// 0 and between 0.1 and 0.5 on side 1, and the others stay fixed. Each call begins again at i = 0,
// so a call with n = 1 always pushes the same pair, with first levels 0.2 and 0.5.
void fill_rings(qorvat::wave::LevelRings& rings, int n) {
  for (int i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / 11.0f;
    rings.push(0, {0.2f + 0.15f * std::sin(t), 0.4f, 0.25f, 0.1f});
    rings.push(1, {0.3f + 0.2f * std::cos(t), 0.15f, 0.3f, 0.35f});
  }
}

void start_wave(FullHdApp& b) {
  qorvat::wave::WaveState call;
  call.peer_party = b.app->contacts[0].identity_key;
  call.phase = qorvat::wave::WavePhase::Active;
  // The call is dated 42 seconds back, so it is drawn as one already under way.
  call.started_at = qxd::OrvenTime::now() - 42 * qxd::OrvenTime::ticks_per_second;
  b.app->call = call;
  auto& slots = b.app->services->call_screen();
  slots.level_rings.start();
  fill_rings(slots.level_rings, 300);
}

// The call layer alone: its pre-stage step and its drawing on a cleared canvas.
void BM_CallScreenLayer(benchmark::State& state) {
  FullHdApp b(kCallZoom);
  start_wave(b);
  // The limit is a named local so that it lasts until the benchmark returns and covers the first
  // frame as well as the timed passes.
  const vimra::par::ThreadLimit one(1);
  b.frame();
  std::vector<std::uint32_t> pixels(std::size_t{kW} * kH);
  // The context is copied after a full frame has run, and its clip is widened to the whole canvas,
  // so that no narrower clip cuts the layer short.
  host::HostCtx ctx = b.ctx;
  ctx.clip = {0, 0, kW, kH};
  for (auto _ : state) {
    std::ranges::fill(pixels, 0u);
    // One new entry a side in each pass keeps the histories changing, as they would during a call;
    // without it every pass would draw from the same levels.
    fill_rings(b.app->services->call_screen().level_rings, 1);
    vimra::paint::PixelRect damage;
    vimra::paint::Canvas canvas(pixels, damage, kW, kH);
    prepare_call_screen(*b.app, ctx);
    draw_call_screen(*b.app, canvas, ctx, nullptr);
    benchmark::DoNotOptimize(pixels.data());
  }
  // The side is read from the field the last pass left behind; 0 means that no field was built, so
  // the timing would not cover one.
  const auto& field = b.app->call_screen_state.field;
  state.counters["field_side"] = field ? static_cast<double>(field->key.side) : 0;
}
BENCHMARK(BM_CallScreenLayer)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CallScreenFrame(benchmark::State& state) {
  FullHdApp b(kCallZoom);
  start_wave(b);
  const vimra::par::ThreadLimit one(1);
  b.frame();
  for (auto _ : state) {
    fill_rings(b.app->services->call_screen().level_rings, 1);
    b.frame();
    benchmark::DoNotOptimize(b.pixels.data());
  }
  const auto& field = b.app->call_screen_state.field;
  state.counters["field_side"] = field ? static_cast<double>(field->key.side) : 0;
}
BENCHMARK(BM_CallScreenFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WaveFieldRecord512(benchmark::State& state) {
  // A field of side 400 has a box of about 512 × 512.
  const FieldKey key{kW, kH, 700, 200, 400};
  for (auto _ : state) {
    WaveFieldRecord rec = build_wave_field(key);
    benchmark::DoNotOptimize(rec.geometry.map_a.data());
  }
  // One more build outside the timed loop supplies the box size for the counters.
  const WaveFieldRecord rec = build_wave_field(key);
  state.counters["box_w"] = static_cast<double>(rec.geometry.box.width);
  state.counters["box_h"] = static_cast<double>(rec.geometry.box.height);
}
BENCHMARK(BM_WaveFieldRecord512)->Unit(benchmark::kMillisecond);

void BM_HaloHistoryWarm(benchmark::State& state) {
  qorvat::wave::LevelRings rings;
  rings.start();
  fill_rings(rings, 300);
  HaloHistory history;
  // The first rebuild has to take in all 300 entries, so it is done before timing; each timed pass
  // then adds just one entry a side.
  rebuild_halo_history(rings, history);
  for (auto _ : state) {
    // One new entry a side per frame, as the engine writes them.
    fill_rings(rings, 1);
    rebuild_halo_history(rings, history);
    benchmark::DoNotOptimize(history.strips.first.data());
  }
}
BENCHMARK(BM_HaloHistoryWarm)->Unit(benchmark::kMicrosecond);

void BM_SeededNoise256(benchmark::State& state) {
  std::uint64_t seed = 1;
  for (auto _ : state) {
    // The seed goes up with every pass, so no picture is asked for twice and none could come from
    // a cache.
    benchmark::DoNotOptimize(seeded_noise_image(seed++, 256).data());
  }
}
BENCHMARK(BM_SeededNoise256)->Unit(benchmark::kMillisecond);

// The levels a made-up waveform has per channel.
constexpr std::size_t kShownBins = 256;

qorvat::wave::Envelope bench_envelope(std::size_t channels) {
  qorvat::wave::Envelope e;
  e.seconds = 60;
  for (std::size_t c = 0; c < channels; ++c) {
    qorvat::wave::EnvelopeChannel ch;
    for (std::size_t i = 0; i < kShownBins; ++i) {
      // The levels lie between 0 and 0.2, and each channel is shifted by one radian so that the
      // channels differ. At i = 0, channel 0 gets 0.1 and channel 1 about 0.184.
      ch.levels.push_back(static_cast<float>(0.1 * (1 + std::sin(static_cast<double>(i) / 7.0 + c))));
    }
    ch.peak = 1ull << 46;
    e.channels.push_back(std::move(ch));
  }
  return e;
}

void BM_ConversationMediaFrame(benchmark::State& state) {
  FullHdApp b(1.0f);
  auto conv = qorvat::session::contact_conversation(b.app->contacts[0], b.own);
  const std::int64_t now = qxd::OrvenTime::now();
  for (std::uint8_t i = 0; i < 30; ++i) {
    auto& r = conv.rows.emplace_back();
    // Row 0 is dated 30 seconds back and row 29 one second back, so the rows are in rising time
    // order.
    r.timestamp = now - (30 - i) * qxd::OrvenTime::ticks_per_second;
    r.is_outgoing = i % 2 == 0;
    r.delivered = true;
    r.file = qorvat::conversation::RowFile{};
    // The hashes are filled with 0x80 to 0x9D, one value per row. They are the keys of the preview
    // and waveform caches, so a repeated value would make two rows share an entry.
    r.file->file_hash.fill(static_cast<std::uint8_t>(0x80 + i));
    // Every third row is audio, which gives 20 pictures and 10 waveforms mixed through the list.
    const bool picture = i % 3 != 2;
    r.attachment = qorvat::conversation::RowAttachment{static_cast<std::uint8_t>(picture ? 1 : 4), 1600u, 1000u,
                                                       r.file->file_hash};
    if (picture) {
      // The preview is a tenth of the stated 1600 × 1000 in each direction, so both have the same
      // proportions.
      qorvat::types::PreviewPixels p{160, 100, std::vector<std::uint32_t>(160 * 100, 0xFF336699u)};
      b.app->attach_queues.images[r.file->file_hash] = p;
    } else {
      b.app->row_media.envelopes[r.file->file_hash] = bench_envelope(2);
    }
  }
  // The token is copied out before the conversation is moved into the app, because conv must not
  // be read after the move.
  const auto token = conv.token;
  b.app->conversations.push_back(std::move(conv));
  b.app->open_conversation = token;
  b.app->screen = Screen::conversation();
  // A fixed answer takes the place of the blob state lookup, since these hashes belong to no
  // stored file.
  b.app->conversation_screen.seams.blob_state = [](const std::array<std::uint8_t, 32>&) -> std::uint8_t { return 1; };
  // Two untimed frames let the caches fill before measuring starts.
  b.frame();
  b.frame();
  for (auto _ : state) {
    b.frame();
    benchmark::DoNotOptimize(b.pixels.data());
  }
  state.counters["targets"] = static_cast<double>(b.app->row_media.attachment_targets.size());
}
BENCHMARK(BM_ConversationMediaFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The media of 20 picture rows and 10 audio rows drawn as the rows do, every
// one on screen, previews and waveforms cached.
void BM_ConversationMediaRows(benchmark::State& state) {
  RowMediaState st;
  AttachQueues queues;
  std::vector<qorvat::conversation::MessageRow> rows;
  for (std::uint8_t i = 0; i < 30; ++i) {
    auto& r = rows.emplace_back();
    r.is_outgoing = i % 2 == 0;
    r.delivered = true;
    r.file = qorvat::conversation::RowFile{};
    r.file->file_hash.fill(static_cast<std::uint8_t>(0x80 + i));
    // Here the 20 pictures come first and the 10 audio rows last, so with ten rows to a column
    // each column holds a single kind.
    const bool picture = i < 20;
    r.attachment = qorvat::conversation::RowAttachment{static_cast<std::uint8_t>(picture ? 1 : 4), 1600u, 1000u,
                                                       r.file->file_hash};
    if (picture) {
      queues.images[r.file->file_hash] =
          qorvat::types::PreviewPixels{160, 100, std::vector<std::uint32_t>(160 * 100, 0xFF336699u)};
    } else {
      st.envelopes[r.file->file_hash] = bench_envelope(2);
    }
  }
  const std::set<MediaHash> requested;
  const std::vector<MediaHash> delivered;
  RowMediaInputs in;
  in.blob_state = [](const MediaHash&) -> std::uint8_t { return 1; };
  // The inputs keep pointers to these two empty collections, which therefore have to outlive every
  // draw below.
  in.requested = &requested;
  in.delivered = &delivered;
  in.identity = true;
  vimra::text::TextRenderer renderer;
  std::vector<std::uint32_t> pixels(std::size_t{kW} * kH);
  const float line = 36, k = 40;
  for (auto _ : state) {
    std::ranges::fill(pixels, 0u);
    vimra::paint::PixelRect damage;
    vimra::paint::Canvas canvas(pixels, damage, kW, kH);
    // The targets are cleared in each pass, so the counter at the end gives the number from one
    // pass and not a running total.
    st.attachment_targets.clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
      // Three columns of ten bands, so that every row is on the canvas.
      const float top = static_cast<float>(i % 10) * 7.0f * line / 2.0f;
      // The columns start at 40, 660 and 1280. Each is 600 wide, so the last ends at 1880, inside
      // the canvas width of 1920, and 20 pixels separate neighbours.
      const float left = k + static_cast<float>(i / 10) * 620.0f;
      const RowMediaPlace place{canvas, renderer, {0, 0, kW, kH}, left, 600, line / 2.0f, 18, 1, top,
                                top + line, top, top + 3.5f * line, rows[i].is_outgoing, false, 0xFF202020u,
                                0xFF00A0FFu};
      draw_row_media(st, queues, place, in, rows[i]);
    }
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["targets"] = static_cast<double>(st.attachment_targets.size());
}
BENCHMARK(BM_ConversationMediaRows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
