// The protocol pump with 1,000 contacts: an idle pass with every channel
// empty, the ring tiers with nothing changed, and the add-device screen's word
// matching with 16 pending requests of 23 words.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "qorvat/app/protocol/pump_run.hpp"
#include "qorvat/ui/qorvat_app/protocol/pump_screen_steps.hpp"
#include "qorvat/app/protocol/typed_words.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "zemk/pair.hpp"
#include "zove/words.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using qorvat::ui::QorvatApp;

// Ready with 1,000 friends (a third online), our identity seed set.
std::unique_ptr<QorvatApp> app_with_contacts() {
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  std::array<std::uint8_t, 32> seed{};
  seed.fill(0x11);
  app->identity.user_identity_seed = base::Secret<32>(seed);
  for (int i = 0; i < 1000; ++i) {
    qorvat::types::Contact& c = app->contacts.emplace_back();
    c.id[0] = static_cast<std::uint8_t>(i);
    c.id[1] = static_cast<std::uint8_t>(i >> 8);
    c.identity_key = c.id;
    c.identity_key[2] = 0x5A;
    c.online = i % 3 == 0;
  }
  app->screen = qorvat::ui::Screen::ready();
  app->ui_random = [] { return std::uint64_t{0}; };
  return app;
}

void BM_IdlePumpPass1000Contacts(benchmark::State& state) {
  auto app = app_with_contacts();
  base::Clock& clock = app->clock();
  qorvat::ui::advance_protocol(*app, clock.monotonic_now());
  for (auto _ : state) benchmark::DoNotOptimize(qorvat::ui::advance_protocol(*app, clock.monotonic_now()));
}
BENCHMARK(BM_IdlePumpPass1000Contacts);

void BM_RingTiersUnchanged1000Contacts(benchmark::State& state) {
  auto app = app_with_contacts();
  qorvat::ui::ring_tiers_step(*app);
  for (auto _ : state) benchmark::DoNotOptimize(qorvat::ui::ring_tiers_step(*app));
}
BENCHMARK(BM_RingTiersUnchanged1000Contacts);

// 16 requests of 23 words; the typing matches one of them up to its 20th word.
void BM_MatchTypedWords16Requests(benchmark::State& state) {
  std::vector<qorvat::ui::JoinWords> requests;
  std::array<std::uint8_t, 32> material{};
  material.fill(0x77);
  for (std::uint8_t i = 0; i < 16; ++i) {
    std::array<std::uint8_t, 32> key{};
    key.fill(static_cast<std::uint8_t>(0x40 + i));
    requests.push_back({zemk::device_name_words(key, material), zove::split_typed_words(zemk::pair_words(key, material))});
  }
  std::string typed;
  for (std::size_t w = 0; w < 20; ++w) typed += requests[7].words[w] + " ";
  for (auto _ : state) benchmark::DoNotOptimize(qorvat::ui::judge_typed_words(typed, requests));
}
BENCHMARK(BM_MatchTypedWords16Requests);

// With no request, every typed word looked up in the word list.
void BM_MatchTypedWordsAgainstTheWordList(benchmark::State& state) {
  std::array<std::uint8_t, 32> key{}, material{};
  key.fill(0x41);
  material.fill(0x77);
  const std::string typed = zemk::pair_words(key, material) + " ";
  for (auto _ : state) benchmark::DoNotOptimize(qorvat::ui::judge_typed_words(typed, {}));
}
BENCHMARK(BM_MatchTypedWordsAgainstTheWordList);

}  // namespace
