// The launch flow's hot steps: the merges of an attestation that loaded 1,000
// contacts, conversations and friendships into an application holding 1,000
// of each, and one probe verdict taken in on the Launch screen.

#include <benchmark/benchmark.h>

#include "qorvat/app/launch/attestation.hpp"
#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"
#include "qorvat/app/launch/query_results.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using qorvat::ui::QorvatApp;
using Key32 = std::array<std::uint8_t, 32>;

// Ids are digests in the program, uniform in every byte: spread n and the kind
// over the whole key the same way (splitmix64).
Key32 numbered(std::uint32_t n, std::uint8_t kind) {
  Key32 k{};
  std::uint64_t x = (std::uint64_t{kind} << 32) | n;
  for (std::size_t i = 0; i < k.size(); i += 8) {
    x += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = x;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    for (std::size_t b = 0; b < 8; ++b) k[i + b] = static_cast<std::uint8_t>(z >> (8 * b));
  }
  return k;
}

// Contacts, conversations and friendships numbered [first, first + n).
struct Tables {
  std::vector<qorvat::types::Contact> contacts;
  std::vector<qorvat::conversation::Conversation> conversations;
  qorvat::types::FriendshipList friendships;
};
Tables tables(std::uint32_t first, std::uint32_t n) {
  Tables t;
  for (std::uint32_t i = first; i < first + n; ++i) {
    qorvat::types::Contact c;
    c.id = numbered(i, 1);
    c.identity_key = numbered(i, 2);
    c.identity_hash = numbered(i, 3);
    c.clutch_state = qorvat::types::ClutchState::Complete;
    t.contacts.push_back(c);
    qorvat::conversation::Conversation conv;
    conv.token = numbered(i, 4);
    t.conversations.push_back(std::move(conv));
    t.friendships.emplace_back(numbered(i, 5), qorvat::types::FriendshipChains{});
  }
  return t;
}

void BM_AttestationMerge1000Into1000(benchmark::State& state) {
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  const Tables held = tables(0, 1000);
  qorvat::network::AttestedLoad load;
  const Tables loaded = tables(1000, 1000);
  load.contacts = loaded.contacts;
  load.conversations = loaded.conversations;
  load.friendships = loaded.friendships;
  for (auto _ : state) {
    state.PauseTiming();
    app->contacts = held.contacts;
    app->conversations = held.conversations;
    app->friendships = held.friendships;
    state.ResumeTiming();
    qorvat::ui::merge_attested_tables(*app, load);
    benchmark::DoNotOptimize(app->contacts.size());
  }
}
BENCHMARK(BM_AttestationMerge1000Into1000)->Unit(benchmark::kMillisecond);

void BM_ProbedFreshOnLaunch(benchmark::State& state) {
  auto app = qorvat::testing::make_test_app(qorvat::testing::services_with_keys(base::system_clock()));
  app->pair_words_box.emplace(app->hit_ids.next());
  app->pair_words_box->chars = {U'a', U'l', U'i', U'c', U'e'};
  app->attest_button.emplace(app->hit_ids.next(), "Attest");
  const qorvat::network::Probed probed{qorvat::network::ProbeVerdict::Fresh, {}};
  for (auto _ : state) {
    app->screen = qorvat::ui::Screen::launch(qorvat::ui::LaunchStatus::Attesting);
    qorvat::ui::on_query_result(*app, probed);
    benchmark::DoNotOptimize(app->probe_ready);
  }
}
BENCHMARK(BM_ProbedFreshOnLaunch)->Unit(benchmark::kMicrosecond);

}  // namespace
