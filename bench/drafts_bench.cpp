// Drafts: the stash of a 10 KiB compose box into its draft (unchanged, and
// changed by a reference), the record of 100 drafts built and read back, and a
// switch away from a conversation whose draft did not change.

#include <benchmark/benchmark.h>

#include "base/testing/bytes.hpp"

#include "qorvat/conversation/drafts.hpp"
#include "qorvat/ui/qorvat_app/compose/drafts.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/compose/switching.hpp"
#include "vimra/text/renderer.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using base::testing::filled;

using qorvat::conversation::Draft;
using qorvat::ui::QorvatApp;

// `bytes` of text in words, with a two-byte letter now and then.
std::string text_of(std::size_t bytes) {
  std::string t;
  while (t.size() < bytes) t += (t.size() % 97 == 0) ? "\u00e9 " : "words ";
  t.resize(bytes);
  while (!t.empty() && (static_cast<unsigned char>(t.back()) & 0xC0) == 0xC0) t.pop_back();
  return t;
}

// Two friends; the first one's conversation is open with `text` in the box
// and already stashed, so its draft matches the box.
struct Fixture {
  vimra::text::TextRenderer renderer;
  std::unique_ptr<QorvatApp> app;
  std::array<std::uint8_t, 32> first{}, second{};

  explicit Fixture(std::size_t bytes) {
    app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
    for (std::uint8_t k : {0xB1, 0xB2}) {
      qorvat::types::Contact c;
      c.id = filled(static_cast<std::uint8_t>(k - 0x10));
      c.identity_key = filled(k);
      app->contacts.push_back(c);
    }
    first = qorvat::ui::materialize_conversation(*app, 0)->token;
    second = qorvat::ui::materialize_conversation(*app, 1)->token;
    app->compose_box.emplace(1);
    fill(bytes);
    app->open_conversation = first;
    app->drafts_loaded = true;
    qorvat::ui::stash_current_draft(*app);
  }
  void fill(std::size_t bytes) { app->compose_box->set_text(text_of(bytes), renderer); }
};

void BM_StashUnchanged10KiB(benchmark::State& state) {
  Fixture f(10 * 1024);
  for (auto _ : state) benchmark::DoNotOptimize(qorvat::ui::stash_current_draft(*f.app));
}
BENCHMARK(BM_StashUnchanged10KiB)->Unit(benchmark::kMicrosecond);

// A new reply reference each time: the capture replaces the draft.
void BM_StashChanged10KiB(benchmark::State& state) {
  Fixture f(10 * 1024);
  std::uint64_t reply = 0;
  for (auto _ : state) {
    f.app->compose_refs.reply_to = ++reply;
    benchmark::DoNotOptimize(qorvat::ui::stash_current_draft(*f.app));
  }
}
BENCHMARK(BM_StashChanged10KiB)->Unit(benchmark::kMicrosecond);

// 100 drafts of 200 bytes, each with a reply and a link.
std::vector<Draft> hundred_drafts() {
  std::vector<Draft> drafts;
  for (std::size_t i = 0; i < 100; ++i) {
    Draft d;
    d.token = filled(static_cast<std::uint8_t>(i));
    d.token[1] = 0x5A;
    d.text = text_of(200);
    d.reply_to = 1'000'000 + i;
    d.links.push_back({"https://example.org/page", 6, 11});
    drafts.push_back(std::move(d));
  }
  return drafts;
}

void BM_DraftsRecordBuild100(benchmark::State& state) {
  const std::vector<Draft> drafts = hundred_drafts();
  for (auto _ : state) benchmark::DoNotOptimize(qorvat::conversation::encode_drafts_document(drafts, base::system_clock()));
}
BENCHMARK(BM_DraftsRecordBuild100)->Unit(benchmark::kMicrosecond);

void BM_DraftsRecordParse100(benchmark::State& state) {
  const base::Bytes doc = qorvat::conversation::encode_drafts_document(hundred_drafts(), base::system_clock()).value();
  for (auto _ : state) {
    auto drafts = qorvat::conversation::decode_drafts_document(doc);
    if (!drafts || drafts->size() != 100) state.SkipWithError("the record did not read back");
    benchmark::DoNotOptimize(drafts);
  }
}
BENCHMARK(BM_DraftsRecordParse100)->Unit(benchmark::kMicrosecond);

// Leaving a conversation whose draft matches the box: a stash that finds no
// change, no write, the box emptied. The box is refilled outside the timing.
void BM_SwitchUnchanged(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  Fixture f(bytes);
  for (auto _ : state) {
    state.PauseTiming();
    f.fill(bytes);
    f.app->open_conversation = f.first;
    state.ResumeTiming();
    qorvat::ui::switch_conversation(*f.app, f.second);
  }
  if (f.app->drafts_dirty_since) state.SkipWithError("an unchanged draft was marked unsaved");
}
BENCHMARK(BM_SwitchUnchanged)->Arg(100)->Arg(10 * 1024)->Unit(benchmark::kMicrosecond);

}  // namespace
