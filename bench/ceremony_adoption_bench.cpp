// The UI thread's share of a ceremony round, the vault left out (no storage:
// the stored round, the pair secret, the contact save and the chains write are
// not timed): taking one finished key generation into its round (our offer
// already sent, so no offer is built); the pump's adoption of one finished
// completion (the checks, the chains taken over, the contact updated, the
// probe); and the fleet's re-check of ceremony owners over 1,000 friends when
// nothing moves.

#include <benchmark/benchmark.h>

#include "base/testing/bytes.hpp"

#include "qorvat/app/ceremony/ceremony_adoption.hpp"
#include "qorvat/app/ceremony/ceremony_owner.hpp"
#include "qorvat/app/ceremony/keygen_results.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using base::testing::filled;

using namespace qorvat;

void BM_AdoptOneCeremonyResult(benchmark::State& state) {
  auto app = testing::make_test_app(testing::services_with_keys(base::system_clock()));
  app->identity.user_identity_seed = base::Secret<32>(filled(0x11));
  app->worker_channels.emplace();
  for (int i = 0; i < 100; ++i) {
    types::Contact& c = app->contacts.emplace_back();
    c.id = filled(static_cast<std::uint8_t>(i));
    c.identity_key = filled(static_cast<std::uint8_t>(i + 0x80));
  }
  types::Contact& target = app->contacts[57];
  target.pubkey = filled(0x77);
  const types::Id32 parties[] = {filled(0x0A), target.identity_key};
  types::CeremonyResult result;
  result.chains = types::make_friendship_chains(types::compute_friendship_id(parties), {parties[0], parties[1]}, {},
                                                {}, {}, {}, {});
  result.chains.lane_root = base::Secret<32>(filled(0x51));
  result.chains.history_key = base::Secret<32>(filled(0x52));
  result.contact_id = target.id;
  result.ceremony_id = filled(0xCE);
  result.eggs_proof = filled(0xE9);
  result.pair_secret = base::Secret<32>(filled(0x9A));
  for (auto _ : state) {
    state.PauseTiming();
    app->friendships.clear();
    target.round.ceremony_id = result.ceremony_id;
    target.round.completion_running = true;
    (void)app->worker_channels->ceremony_completion.tx.send(types::CeremonyResult(result));
    state.ResumeTiming();
    benchmark::DoNotOptimize(ui::check_clutch_ceremonies(*app));
  }
}
BENCHMARK(BM_AdoptOneCeremonyResult)->Unit(benchmark::kMicrosecond);

// Public-key sizes of the algorithms' usual encodings, in suite order after X25519.
constexpr std::size_t kKeySizes[] = {97, 33, 65, 133, 15632, 21520, 1138, 1039, 1568, 524160, 7245};

types::ClutchKeypairs full_size_keypairs() {
  types::ClutchKeypairs k;
  k.x25519_public = filled(0x19);
  k.x25519_secret = base::Secret<32>(filled(0x1A));
  for (std::size_t i = 0; i < k.pairs.size(); ++i) {
    k.pairs[i].public_key.assign(kKeySizes[i], static_cast<std::uint8_t>(i));
    k.pairs[i].secret_key.assign(64, static_cast<std::uint8_t>(i + 1));
  }
  return k;
}

std::unique_ptr<ui::QorvatApp> app_with_friends(std::size_t friends) {
  auto app = testing::make_test_app(testing::services_with_keys(base::system_clock()));
  app->identity.user_identity_seed = base::Secret<32>(filled(0x11));
  app->worker_channels.emplace();
  app->fleet_seams.fleet_push = [](ui::AppState&) {};
  for (std::size_t i = 0; i < friends; ++i) {
    types::Contact& c = app->contacts.emplace_back();
    c.id = filled(static_cast<std::uint8_t>(i));
    c.id[0] = static_cast<std::uint8_t>(i >> 8);
    c.identity_key = c.id;
    c.identity_key[31] ^= 0x80;
    c.pubkey = filled(0x77);
  }
  return app;
}

void BM_CheckOneKeygenResult(benchmark::State& state) {
  auto app = app_with_friends(100);
  types::Contact& target = app->contacts[57];
  const types::ClutchKeypairs keys = full_size_keypairs();
  for (auto _ : state) {
    state.PauseTiming();
    target.round.offer_sent = true;
    (void)app->worker_channels->keygen.tx.send(types::ClutchKeygenResult{keys, target.id});
    state.ResumeTiming();
    benchmark::DoNotOptimize(ui::check_clutch_keygens(*app));
  }
}
BENCHMARK(BM_CheckOneKeygenResult)->Unit(benchmark::kMicrosecond);

void BM_ReassignOwnersNothingMoving(benchmark::State& state) {
  auto app = app_with_friends(1000);
  const types::Id32 ours = app->services->device_keys()->ed25519_public_key();
  for (types::Contact& c : app->contacts) c.ceremony_owner = ours;
  for (std::uint8_t s = 0; s < 3; ++s) {
    types::Contact& sib = app->contacts.emplace_back();
    sib.sibling = true;
    sib.id = filled(static_cast<std::uint8_t>(0xE0 + s));
    sib.pubkey = filled(static_cast<std::uint8_t>(0xF0 + s));
    sib.online = true;
    sib.presence_heard = true;
  }
  for (auto _ : state) ui::reassign_ceremony_owner(*app, "presence verdict");
}
BENCHMARK(BM_ReassignOwnersNothingMoving)->Unit(benchmark::kMicrosecond);


}  // namespace
