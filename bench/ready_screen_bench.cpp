// The Ready screen's costs: a whole frame of 1,000 friends and 100 groups at
// 1920 × 1080 with its caches warm, the list's filter and sort alone, a
// stored avatar scaled for a disc, a disc drawn and a picture's colours
// converted for the window.

#include <benchmark/benchmark.h>

#include <vector>

#include "qorvat/groups/molecule_load.hpp"
#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/avatar_render/scale_avatar.hpp"
#include "qorvat/ui/colour_convert/colour_convert.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/panels/avatar_disc.hpp"
#include "qorvat/ui/qorvat_app/render/colours/party_colour.hpp"
#include "qorvat/ui/qorvat_app/render/screens/ready_list.hpp"
#include "qorvat/ui/qorvat_app/render/screens/ready_screen.hpp"
#include "vimra/text/embedded_faces.hpp"
#include "vimra/text/renderer.hpp"

#include "../src/tests/support/app_doubles.hpp"

namespace {

using qorvat::ui::QorvatApp;

// Ids are digests in the program: hash the number and its kind.
qorvat::types::Id32 numbered(std::uint32_t n, std::uint8_t kind) {
  // The kind goes first and the number follows, low byte first, so numbered(258, 1) hashes the
  // bytes 1, 2, 1, 0, 0. Equal numbers of different kinds hash different input: below, kind 1 is a
  // contact id, 2 an identity key, 3 a group id and 9 the own seed.
  const std::array<std::uint8_t, 5> raw = {kind, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                           static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
  return qorvat::ui::party_colour_key(raw, {});
}

// Repeatable noise: the generator starts at 7 on every call, so equal lengths give equal bytes and
// runs stay comparable. The 32-bit state wraps by design and only its top byte is kept; the first
// step gives 3429651764, whose top byte is 204.
base::Bytes pattern(std::size_t n) {
  base::Bytes out(n);
  std::uint32_t v = 7;
  for (auto& b : out) b = static_cast<std::uint8_t>((v = v * 1103515245u + 12345u) >> 24);
  return out;
}

// 1,000 friends (every tenth with an avatar, every seventh unread) and 100
// groups of three, each with a conversation of one row.
std::unique_ptr<QorvatApp> listed_app() {
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  const auto seed = numbered(0, 9);
  // The seed has to be in place before party_id, which works from app->identity and whose result
  // is dereferenced unchecked.
  app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(seed));
  const auto own = *qorvat::types::party_id(app->identity, false);
  app->screen = qorvat::ui::Screen::ready();
  // The app is put straight on the Ready screen, so the hit ids for its rows, pills and own avatar
  // are handed out here, before a frame is drawn.
  app->blocks.contact_row_hit_base = app->hit_ids.reserve(256);
  app->blocks.molecule_row_hit_base = app->hit_ids.reserve(64);
  app->blocks.filter_pill_hit_base = app->hit_ids.reserve(6);
  app->own_avatar_hit = app->hit_ids.next();
  const base::Bytes avatar = pattern(qorvat::ui::kAvatarBytes);
  for (std::uint32_t i = 0; i < 1000; ++i) {
    qorvat::types::Contact c;
    c.id = numbered(i, 1);
    c.identity_key = numbered(i, 2);
    c.published_name = "Friend number " + std::to_string(i);
    if (i % 10 == 0) c.avatar = avatar;
    // The conversation is built from c while c is still whole; c is moved into the contact list
    // only at the end of the pass.
    auto conv = qorvat::session::contact_conversation(c, own);
    conv.unread = i % 7 == 0 ? 1 : 0;
    // 37 shares no factor with 1000, so the friends get the 1,000 distinct times 0 to 999 out of
    // insertion order: friend 1 has 37, friend 28 has 36.
    conv.rows.emplace_back().timestamp = static_cast<std::int64_t>(i * 37 % 1000);
    app->conversations.push_back(std::move(conv));
    app->contacts.push_back(std::move(c));
  }
  for (std::uint32_t i = 0; i < 100; ++i) {
    const auto gid = numbered(i, 3);
    // Members use kind 2, the friends' identity keys, so they match listed contacts; the last
    // group, 99, needs friends 99 and 100. The same gid goes into the molecule entry below and
    // ties it to this conversation.
    auto conv = qorvat::groups::new_group_conversation(gid, {own, numbered(i, 2), numbered(i + 1, 2)});
    // Group times run from 0 to 1287 in steps of 13, so the first 77 groups each share a time with
    // a friend and the last 23 are newer than every friend.
    conv.rows.emplace_back().timestamp = static_cast<std::int64_t>(i * 13);
    app->conversations.push_back(std::move(conv));
    app->molecules.push_back({gid, {}});
  }
  return app;
}

void BM_ReadyFrame1000Friends100Groups(benchmark::State& state) {
  // App, renderer and mask are made once, outside the loop, so whatever they keep from one frame
  // is there for the next.
  auto app = listed_app();
  vimra::text::TextRenderer renderer;
  for (const auto& face : vimra::text::embedded_faces_group_b()) renderer.add_face(face.bytes);
  constexpr std::size_t w = 1920, h = 1080;
  std::vector<std::uint32_t> pixels(w * h);
  vimra::host::HitMask mask(w, h);
  for (auto _ : state) {
    // Clearing some two million pixels is left out of the time, yet every frame still starts from
    // an empty buffer.
    state.PauseTiming();
    std::fill(pixels.begin(), pixels.end(), 0u);
    state.ResumeTiming();
    // The damage rectangle and canvas are new for each frame, so nothing recorded for the last one
    // carries over.
    vimra::paint::PixelRect damage{};
    vimra::paint::Canvas canvas(pixels, damage, w, h);
    qorvat::ui::draw_ready_screen(*app, canvas, renderer, &mask, canvas.bounds(), 1.0f, vimra::host::kNoHit);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_ReadyFrame1000Friends100Groups)->Unit(benchmark::kMillisecond);

void BM_ReadyListFilterAndSort(benchmark::State& state) {
  auto app = listed_app();
  for (auto _ : state) {
    auto items = qorvat::ui::ready_list_items(*app, qorvat::ui::ListTab::all, "");
    benchmark::DoNotOptimize(items.data());
  }
}
BENCHMARK(BM_ReadyListFilterAndSort)->Unit(benchmark::kMillisecond);

void BM_ScaleAvatar256To128(benchmark::State& state) {
  const base::Bytes avatar = pattern(qorvat::ui::kAvatarBytes);
  for (auto _ : state) {
    auto out = qorvat::ui::scale_avatar(avatar, 128);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ScaleAvatar256To128)->Unit(benchmark::kMillisecond);

void BM_AvatarDiscRadius128(benchmark::State& state) {
  const base::Bytes picture = pattern(256 * 256 * 3);
  std::vector<std::uint32_t> pixels(300 * 300);
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(pixels.begin(), pixels.end(), 0u);
    state.ResumeTiming();
    vimra::paint::PixelRect damage{};
    vimra::paint::Canvas canvas(pixels, damage, 300, 300);
    // Centre 150 and radius 128 put the disc between 22 and 278 on both axes, inside the 300-pixel
    // canvas. Its diameter equals the picture's side of 256.
    qorvat::ui::draw_avatar_disc(canvas, picture, 256, 150.0f, 150.0f, 128.0f);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_AvatarDiscRadius128)->Unit(benchmark::kMillisecond);

void BM_ConvertRgbGamut(benchmark::State& state) {
  const base::Bytes picture = pattern(1920 * 1080 * 3);
  for (auto _ : state) {
    auto out = qorvat::ui::convert_rgb_gamut(picture);
    benchmark::DoNotOptimize(out.data());
  }
  // An item is a pixel, not a byte: 2,073,600 for each pass over 6,220,800 bytes.
  state.SetItemsProcessed(state.iterations() * 1920 * 1080);
}
BENCHMARK(BM_ConvertRgbGamut)->Unit(benchmark::kMillisecond);

}  // namespace
