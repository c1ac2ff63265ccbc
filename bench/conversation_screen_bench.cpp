// The Conversation screen's costs at 1920 × 1080 over 10,000 rows: the
// per-frame indexes, a frame with its layout cached, the band a keystroke in
// the compose box repaints, a layout rebuild (as a preview's arrival causes
// one), and the reaction strip's merge over eight devices' lists (and the
// frame's check that they are unchanged).

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qorvat/session/contact_conversation.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/driver/reaction_memory.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/screens/conversation_screen.hpp"
#include "qorvat/ui/qorvat_app/render/rows/recent_reactions.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_indexes.hpp"
#include "qxd/section.hpp"
#include "vimra/text/embedded_faces.hpp"
#include "vimra/text/renderer.hpp"

#include "../src/tests/support/app_doubles.hpp"

namespace {

using qorvat::ui::QorvatApp;

constexpr std::size_t kW = 1920, kH = 1080;

// A friend's conversation of 10,000 rows: messages both ways, every tenth a
// reply, every twentieth followed by a reaction, every fiftieth by an edit.
std::unique_ptr<QorvatApp> conversation_app() {
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  std::array<std::uint8_t, 32> seed{};
  seed.fill(0x11);
  app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(seed));
  const auto own = *qorvat::types::party_id(app->identity, false);
  app->blocks.row_hit_base = app->hit_ids.reserve(256);
  app->blocks.reaction_hit_base = app->hit_ids.reserve(10);
  app->blocks.row_action_hit_base = app->hit_ids.reserve(16);
  app->blocks.copy_row_hit = app->hit_ids.next();
  qorvat::types::Contact c;
  c.published_name = "Ada";
  c.id.fill(0x21);
  c.identity_key.fill(0x41);
  c.chain_woven = true;
  auto conv = qorvat::session::contact_conversation(c, own);
  std::int64_t t = 1'000'000;
  for (std::size_t i = 0; conv.rows.size() < 10'000; ++i) {
    qorvat::conversation::MessageRow& r = conv.rows.emplace_back();
    r.timestamp = t += 1000;
    r.is_outgoing = i % 3 == 0;
    r.delivered = true;
    r.content = "Message number " + std::to_string(i) + " with a few more words to wrap now and then";
    if (i % 10 == 9) {
      r.ref_kind = 1;
      r.ref_ts = t - 5000;
    }
    if (i % 20 == 19) {
      qorvat::conversation::MessageRow& re = conv.rows.emplace_back();
      re.timestamp = t += 1000;
      re.ref_kind = 3;
      re.ref_ts = t - 1000;
      re.content = "\u2764";
    }
    if (i % 50 == 49) {
      qorvat::conversation::MessageRow& e = conv.rows.emplace_back();
      e.timestamp = t += 1000;
      e.is_outgoing = r.is_outgoing;
      e.ref_kind = 2;
      e.ref_ts = t - 1000;
      e.content = "an edited text";
    }
  }
  app->conversations.push_back(std::move(conv));
  app->contacts.push_back(c);
  app->open_conversation = app->conversations.back().token;
  app->screen = qorvat::ui::Screen::conversation();
  return app;
}

struct Drawn {
  std::unique_ptr<QorvatApp> app = conversation_app();
  vimra::text::TextRenderer renderer;
  std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(kW * kH);
  vimra::host::HitMask mask{kW, kH};
  vimra::host::Viewport viewport = vimra::host::Viewport::of(kW, kH, 1.0f);
  Drawn() {
    for (const auto& face : vimra::text::embedded_faces_group_b()) renderer.add_face(face.bytes);
  }
  void frame(std::optional<vimra::paint::PixelRect> clip = std::nullopt) {
    std::fill(pixels.begin(), pixels.end(), 0u);
    vimra::paint::PixelRect damage{};
    vimra::paint::Canvas canvas(pixels, damage, kW, kH);
    qorvat::ui::draw_conversation_screen(*app, canvas, renderer, &mask, clip.value_or(canvas.bounds()), viewport,
                                         vimra::host::kNoHit);
  }
};

void BM_ConversationIndexes10000Rows(benchmark::State& state) {
  auto app = conversation_app();
  const auto& rows = app->conversations.back().rows;
  const auto token = app->conversations.back().token;
  for (auto _ : state) {
    auto visible = qorvat::ui::visible_row_indices(rows, 0, {});
    auto edits = qorvat::ui::collect_edits(rows);
    auto reactions = qorvat::ui::collect_reactions(rows);
    auto companions = qorvat::ui::collect_recording_companions(rows, {});
    auto active = qorvat::ui::active_row_index(rows, visible, token, std::nullopt, std::nullopt);
    benchmark::DoNotOptimize(visible.data());
    benchmark::DoNotOptimize(active);
  }
}
BENCHMARK(BM_ConversationIndexes10000Rows)->Unit(benchmark::kMicrosecond);

void BM_ConversationFrameCached10000Rows(benchmark::State& state) {
  Drawn d;
  d.frame();
  d.frame();
  for (auto _ : state) d.frame();
  state.counters["builds"] = static_cast<double>(d.app->conversation_screen.layout.builds);
}
BENCHMARK(BM_ConversationFrameCached10000Rows)->Unit(benchmark::kMillisecond);

// The band a keystroke in the compose box repaints, the layout cached.
void BM_ConversationComposeBand10000Rows(benchmark::State& state) {
  Drawn d;
  d.frame();
  d.frame();
  const vimra::paint::PixelRect band{60, 947, 1860, 1032};
  for (auto _ : state) d.frame(band);
}
BENCHMARK(BM_ConversationComposeBand10000Rows)->Unit(benchmark::kMillisecond);

// A preview arriving grows the image cache: the next frame lays every row out again.
void BM_ConversationLayoutRebuild10000Rows(benchmark::State& state) {
  Drawn d;
  std::size_t images = 0;
  d.app->conversation_screen.seams.image_entries = [&images] { return images; };
  d.frame();
  for (auto _ : state) {
    ++images;
    d.frame();
  }
}
BENCHMARK(BM_ConversationLayoutRebuild10000Rows)->Unit(benchmark::kMillisecond);

// Eight devices' stored lists of 24 pairs each, the texts made by `text`
// and the fields written by `field`.
template <class Text, class Field>
std::vector<base::Bytes> stored_reactions(Text text, Field field) {
  std::vector<base::Bytes> stored;
  for (int device = 0; device < 8; ++device) {
    std::vector<std::pair<std::string, std::uint64_t>> pairs;
    for (int i = 0; i < 24; ++i) pairs.emplace_back(text((device * 7 + i) % 40), static_cast<std::uint64_t>(1000 + i));
    stored.push_back(field(pairs));
  }
  return stored;
}

// What the frame merges: every device's field, read where it lies.
void merge_stored(benchmark::State& state, const std::vector<base::Bytes>& stored) {
  const std::vector<base::ByteView> views(stored.begin(), stored.end());
  for (auto _ : state) {
    auto merged = qorvat::ui::merge_recent_reactions(views);
    benchmark::DoNotOptimize(merged.data());
  }
}

// Plain texts and integer times.
void BM_ReactionMergeEightDevices(benchmark::State& state) {
  merge_stored(state, stored_reactions([](int n) { return "r" + std::to_string(n); },
                                       [](const std::vector<std::pair<std::string, std::uint64_t>>& pairs) {
                                         std::vector<qxd::QxdType> values;
                                         for (const auto& [text, time] : pairs) {
                                           values.push_back(qxd::QxdType::d(text));
                                           values.push_back(qxd::QxdType::o(time));
                                         }
                                         return qxd::QxdField{"recent", std::move(values)}.encode();
                                       }));
}
BENCHMARK(BM_ReactionMergeEightDevices)->Unit(benchmark::kMicrosecond);

// Emoji as the reaction memory writes them (coded texts, which are decoded).
void BM_ReactionMergeEightDevicesAsWritten(benchmark::State& state) {
  merge_stored(state, stored_reactions([](int n) { return "\U0001F600" + std::to_string(n); },
                                       qorvat::ui::encode_recent_reactions));
}
BENCHMARK(BM_ReactionMergeEightDevicesAsWritten)->Unit(benchmark::kMicrosecond);

// A frame whose eight stored lists are as the last frame found them.
void BM_ReactionListUnchangedEightDevices(benchmark::State& state) {
  qorvat::storage::FleetSettings settings;
  const std::vector<base::Bytes> stored = stored_reactions([](int n) { return "\U0001F600" + std::to_string(n); },
                                                           qorvat::ui::encode_recent_reactions);
  for (std::size_t device = 0; device < stored.size(); ++device) {
    settings.set("react.recent." + std::to_string(device), qxd::QxdType::bytes(qxd::Kind::hR, stored[device]), 1);
  }
  qorvat::ui::ReactionListCache cache;
  cache.refresh(&settings);
  for (auto _ : state) benchmark::DoNotOptimize(cache.refresh(&settings));
}
BENCHMARK(BM_ReactionListUnchangedEightDevices)->Unit(benchmark::kMicrosecond);

}  // namespace
