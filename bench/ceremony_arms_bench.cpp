// The UI thread's share of the ceremony arms: a fresh offer taken up to the
// encapsulation job prepared (the workers are not started), with key sizes of
// the real suite, once with our offer already out and once answering with it; the ceremony id over four
// provenances; and a sibling's depart request checked before the user is asked.

#include <benchmark/benchmark.h>

#include "base/testing/bytes.hpp"

#include "primitives/ed25519.hpp"
#include "qorvat/network/status/frame_events.hpp"
#include "qorvat/network/wire/depart_request.hpp"
#include "qorvat/types/ceremony_record.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/offer_sends.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/network_events/handlers/ceremony_arms.hpp"
#include "qxd/orven_time.hpp"

#include "../src/tests/support/app_doubles.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace {

using base::testing::filled;

using qorvat::ui::AppState;
using qorvat::ui::QorvatApp;
namespace types = qorvat::types;
namespace status = qorvat::network::status;

// Public key sizes of the suite, in pair order (P-384 … HQC-256).
constexpr std::array<std::size_t, types::kClutchPairs> kKeySizes = {97,    33,    65,   133,   15632, 21520,
                                                                    1138,  1158,  1568, 524160, 7245};

// Fills only the public halves, at their real lengths: the eleven pairs add up to 572,749 bytes,
// 524,160 of them in a single key, and X25519 adds 32. The secret keys are left unset, so a set
// can be offered but not used to decapsulate. The fill byte tells one side's keys from the
// other's.
types::ClutchKeypairs suite_keypairs(std::uint8_t fill) {
  types::ClutchKeypairs k;
  for (std::size_t i = 0; i < k.pairs.size(); ++i) k.pairs[i].public_key = base::Bytes(kKeySizes[i], fill);
  k.x25519_public = filled(fill);
  return k;
}

// One end of the exchange: an application, the receiving ends of its network request channels, and
// its own party id, which the other side stores as its contact's identity key. Keeping the
// receivers here lets the benchmark read what the application sends without a network thread.
struct Side {
  std::unique_ptr<QorvatApp> app;
  std::optional<status::NetworkRequestReceivers> requests;
  types::Id32 party{};
};

Side side(std::uint8_t seed, std::uint8_t device_seed) {
  auto services = std::make_shared<qorvat::services::Services>(nullptr, base::system_clock());
  services->install_device_keys(zemk::DeviceSigner::ed25519_only(
      primitives::Ed25519KeyPair::from_seed(filled(device_seed))));
  Side s;
  s.app = qorvat::testing::make_test_app(std::move(services));
  s.app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(seed)));
  // The party id is worked out from the identity, so the seed has to be in place before this line.
  s.party = *types::party_id(s.app->identity, false);
  auto [senders, receivers] = status::network_request_channels();
  s.app->network_requests.emplace(std::move(senders));
  s.requests.emplace(std::move(receivers));
  // The starter does nothing, so no encapsulation result ever comes back and encap_in_flight is
  // still set when the benchmark checks it after its loop.
  s.app->clutch_starters.kem_encap = [](AppState&, types::ClutchPublicKeys, const types::ClutchEncapCaller&) {};
  return s;
}

// The device seed must be the one the other side was made with: 0x82 for b, 0x81 for a. The same
// seed gives the same Ed25519 key pair, so the contact's pubkey is then the key of the other
// side's device. The returned reference points into the application's contacts, so adding more
// contacts may invalidate it.
types::Contact& friend_of(Side& s, const Side& other, std::uint8_t device_seed) {
  types::Contact& c = s.app->contacts.emplace_back();
  c.id = filled(0xA0);
  c.identity_key = other.party;
  c.pubkey = primitives::Ed25519KeyPair::from_seed(filled(device_seed)).public_key();
  c.ip = qorvat::network::SocketAddr::v4({127, 0, 0, 1}, 40001);
  return c;
}

void open_round(types::Contact& c, const types::Id32& party, std::uint8_t fill) {
  // The reset comes before the assignments, so that it cannot undo the new key pairs and opening
  // time.
  types::reset_ceremony_state(c);
  c.round.keypairs = suite_keypairs(fill);
  c.round.round_opened_at = qxd::OrvenTime::now(base::system_clock());
  types::new_ceremony_state(c, party);
}

void BM_OfferArmFreshOffer(benchmark::State& state) {
  Side a = side(0x61, 0x81);
  Side b = side(0x62, 0x82);
  types::Contact& at_a = friend_of(a, b, 0x82);
  types::Contact& at_b = friend_of(b, a, 0x81);
  open_round(at_a, a.party, 1);
  // Side a makes a real offer to its contact at index 0, the only one friend_of added. The offer
  // is then read off a's request channel and put through the frame event builder, so that b gets
  // it in the form of a network event, from the address its contact has.
  qorvat::ui::resend_clutch_offer(*a.app, 0);
  auto sent = a.requests->ceremonies.offers.try_recv();
  auto event = status::frame_event_builder("clutch_offer")(sent->offer, qorvat::network::SocketAddr::v4({127, 0, 0, 1}, 40001));
  const auto offer = std::get<status::ClutchOfferReceived>(*event);
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass opens the round anew; otherwise the second pass would meet the round the first had
    // already answered, and not a fresh offer.
    open_round(at_b, b.party, 2);
    if (state.range(0) == 1) {  // our offer went out first: the two crossed
      at_b.round.offer_sent = true;
      (void)types::record_offer_provenance(at_b, filled(0x0F), true);
    }
    // Empties the channel of offers b sent in the pass before. With argument 0 each pass sends
    // one, and their large keys would otherwise pile up in memory.
    while (b.requests->ceremonies.offers.try_recv()) {
    }
    qorvat::ui::StatusCall call;
    // The handler gets its own copy, made while the clock is stopped, and the original stays
    // intact for the next pass.
    status::ClutchOfferReceived update = offer;
    state.ResumeTiming();
    qorvat::ui::on_clutch_offer(*b.app, call, update);
  }
  // Looks at the state the last pass left: a ceremony id and a job in flight show that the offer
  // went all the way through, and that the figure is not that of an early refusal.
  if (!at_b.round.ceremony_id || !at_b.round.encap_in_flight) state.SkipWithError("the offer was not answered");
}
// 1: our offer already out (the arm alone); 0: the arm also builds and signs our own offer.
BENCHMARK(BM_OfferArmFreshOffer)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_CeremonyIdDigestFourProvenances(benchmark::State& state) {
  const std::array<types::Id32, 4> provenances = {filled(4), filled(1), filled(3), filled(2)};
  const types::Id32 a = filled(0xA1), b = filled(0xB1);
  for (auto _ : state) benchmark::DoNotOptimize(types::ceremony_id_digest(a, b, provenances));
}
BENCHMARK(BM_CeremonyIdDigestFourProvenances);

void BM_DepartRequestVerified(benchmark::State& state) {
  const auto device = primitives::Ed25519KeyPair::from_seed(filled(0x51));
  const types::Id32 proof = filled(3);
  // Signing and checking are given the same time value, so the outcome does not depend on when the
  // benchmark runs.
  const base::Bytes eggs = qorvat::network::wire::sign_depart_request(::zemk::DeviceSigner::ed25519_only(device), proof, 1'700'000'000);
  for (auto _ : state) {
    if (!qorvat::network::wire::depart_request_verifies(eggs, proof, device.public_key(), 1'700'000'000)) {
      state.SkipWithError("did not verify");
    }
  }
}
BENCHMARK(BM_DepartRequestVerified)->Unit(benchmark::kMicrosecond);

}  // namespace
