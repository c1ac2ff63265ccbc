// Two people become friends through a run of lost, late, repeated, replayed
// and foreign frames: B's first offer never reaches A, so B's KEM response
// reaches A before any offer of B's and waits queued; a third application C,
// which A and B both know, sends an offer, a KEM response and a proof naming
// the A-B conversation while the round is open; every KEM response and proof
// of B reaches A twice; after completion B's lost offer turns up at A. C's
// frames change nothing of either round, and the run ends Complete on both.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "friends_fixture.hpp"
#include "qorvat/network/status/ceremony_requests.hpp"
#include "qorvat/app/protocol/clutch_pickups.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

using network::status::ClutchCompleteReceived;
using network::status::ClutchKemResponseReceived;
using network::status::ClutchOfferReceived;
using network::status::StatusUpdate;

// What C's frames could change of a friend row's round.
struct RoundView {
  types::ClutchState state{};
  std::optional<types::Id32> ceremony_id;
  std::vector<types::ClutchSlot> slots;
  std::vector<types::Id32> provenances;
  std::optional<types::ClutchKemResponseBody> queued;
  bool early_proof = false, decap = false, yielded = false;
  std::uint16_t mismatches = 0;
  friend bool operator==(const RoundView&, const RoundView&) = default;
};
RoundView view_of(const types::Contact& c) {
  return {c.clutch_state,        c.round.ceremony_id,    c.round.slots,  c.round.offer_provenances,
          c.round.queued_kem_response, c.round.early_proof_held, c.round.decap_in_flight, c.yielded,
          c.proof_mismatches};
}

std::size_t log_lines_with(std::string_view text) {
  logging::flush_log();
  const auto lines = logging::read_log_texts();
  return static_cast<std::size_t>(
      std::ranges::count_if(lines, [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

class FriendsFaults : public FriendsTest {
 protected:
  void SetUp() override {
    FriendsTest::SetUp();
    add_each_other();
    start(c, 0x63);
    add_friend(a, c);
    add_friend(b, c);
    // A: B's first offer is lost; every KEM response and proof of B's comes twice.
    taps[&a].pass = [this](StatusUpdate& u) {
      if (auto* offer = std::get_if<ClutchOfferReceived>(&u); offer && offer->signer == b.device && !lost_offer) {
        lost_offer = *offer;
        return false;
      }
      const bool twice = (std::holds_alternative<ClutchKemResponseReceived>(u) &&
                          std::get<ClutchKemResponseReceived>(u).signer == b.device) ||
                         (std::holds_alternative<ClutchCompleteReceived>(u) &&
                          std::get<ClutchCompleteReceived>(u).signer == b.device);
      if (twice) taps[&a].inject(u);
      return true;
    };
  }

  types::Id32 ab_token() const {
    const types::Id32 parties[] = {a.party, b.party};
    return types::conversation_token(parties);
  }

  // C signs an offer carrying B's public keys, B's KEM response and a proof,
  // each naming the A-B conversation and round, and sends them to `to`.
  void send_foreign_frames(const Peer& to) {
    const zemk::DeviceSigner& keys = *c.app->services->device_keys();
    auto& senders = *c.app->network_requests;
    const network::SocketAddr at = network::SocketAddr::v4({127, 0, 0, 1}, to.app->peer_port);
    const types::Contact& bs_row = friend_of(b);
    ASSERT_TRUE(bs_row.round.keypairs && bs_row.round.ceremony_id);
    const types::ClutchKeypairs& pairs = *bs_row.round.keypairs;
    network::wire::ClutchOfferBody body;
    body.tok = ab_token();
    body.x25519 = pairs.x25519_public;
    for (std::size_t i = 0; i < body.keys.size(); ++i) body.keys[i] = pairs.pairs[i].public_key;
    auto offer = network::wire::build_clutch_offer(body, keys.ed25519_public_key(), keys.ed25519().seed(),
                                                   qxd::OrvenTime::now(clock), &keys);
    ASSERT_TRUE(offer) << offer.error();
    ASSERT_TRUE(senders.clutch_offer.send({offer->doc, {}, at, std::nullopt, to.device}));

    const auto mine = std::ranges::find(bs_row.round.slots, b.party, &types::ClutchSlot::party);
    ASSERT_TRUE(mine != bs_row.round.slots.end() && mine->sent_kem_response);
    network::status::ClutchKemResponseRequest kem = ui::kem_response_request(*mine->sent_kem_response);
    kem.tok = ab_token();
    kem.provenance = *bs_row.round.ceremony_id;
    kem.signer_key = keys.ed25519_public_key();
    kem.signing_seed = base::Secret<32>(keys.ed25519().seed());
    kem.addr = at;
    kem.device_key = to.device;
    ASSERT_TRUE(senders.clutch_kem_response.send(std::move(kem)));

    network::status::ClutchCompleteRequest proof;
    proof.tok = ab_token();
    proof.provenance = *bs_row.round.ceremony_id;
    proof.eggs_proof = base::testing::filled(0xE9);
    proof.signer_key = keys.ed25519_public_key();
    proof.signing_seed = base::Secret<32>(keys.ed25519().seed());
    proof.addr = at;
    proof.device_key = to.device;
    ASSERT_TRUE(senders.clutch_complete.send(std::move(proof)));
  }

  std::size_t from_c(Peer& p) {
    return static_cast<std::size_t>(std::ranges::count_if(taps[&p].seen, [&](const StatusUpdate& u) {
      return std::visit([&](const auto& e) {
        if constexpr (requires { e.signer; }) return e.signer == c.device;
        return false;
      }, u);
    }));
  }

  std::optional<ClutchOfferReceived> lost_offer;
};

TEST_F(FriendsFaults, LostLateRepeatedReplayedAndForeignFramesStillMakeOneFriendship) {
  // B's offer is lost: B's KEM response waits queued at A, and the round stays open on both.
  ASSERT_TRUE(run_until([&] {
    return lost_offer && friend_of(a).round.queued_kem_response && friend_of(b).round.ceremony_id;
  })) << "lost offer " << lost_offer.has_value();
  EXPECT_FALSE(friend_of(a).round.ceremony_id) << "A derived a round without B's offer";

  const RoundView a_before = view_of(friend_of(a)), b_before = view_of(friend_of(b));
  send_foreign_frames(a);
  send_foreign_frames(b);
  ASSERT_TRUE(run_until([&] { return from_c(a) == 3 && from_c(b) == 3; }))
      << "C's frames seen: A " << from_c(a) << ", B " << from_c(b);
  tick_all();
  EXPECT_EQ(view_of(friend_of(a)), a_before) << "C's frames moved A's round";
  EXPECT_EQ(view_of(friend_of(b)), b_before) << "C's frames moved B's round";

  // Ping cycles bring B's offer to A again; the queued KEM response is then decapsulated.
  int cycles = 0;
  while (!friend_of(a).round.ceremony_id && cycles < 8) {
    ASSERT_TRUE(ping_cycle());
    ++cycles;
    run_until([&] { return true; });
  }
  ASSERT_TRUE(friend_of(a).round.ceremony_id) << "B's offer never came again";
  ASSERT_TRUE(run_until([&] { return complete(a) && complete(b); }))
      << "A " << types::clutch_state_name(friend_of(a).clutch_state) << ", B "
      << types::clutch_state_name(friend_of(b).clutch_state);
  EXPECT_GE(log_lines_with("decap for queued KEM"), 1u);
  expect_one_friendship();
  expect_completions_behind_chains();
  ASSERT_EQ(rounds[&a].size(), 1u) << "A's round restarted";
  EXPECT_EQ(rounds[&b], rounds[&a]);
  EXPECT_GE(taps[&a].of_kind<ClutchCompleteReceived>().size(), 1u);

  // B's lost offer turns up after completion: nothing moves.
  const types::FriendshipChains before = *chains(a);
  const std::size_t offers_taken = log_lines_with("Processing ClutchOfferReceived");
  taps[&a].inject(*lost_offer);
  ASSERT_TRUE(run_until([&] { return log_lines_with("Processing ClutchOfferReceived") > offers_taken; }));
  tick_all();
  EXPECT_TRUE(complete(a));
  EXPECT_FALSE(friend_of(a).keygen_in_flight) << "the replayed offer started a re-key";
  EXPECT_EQ(chains(a)->lane_root, before.lane_root);
  EXPECT_EQ(rounds[&a].size(), 1u);

  ASSERT_NO_FATAL_FAILURE(weave_both());
  exchange_messages("after the storm", "all calm");
  EXPECT_EQ(view_of(friend_of(b)).yielded, false);
}

}  // namespace
}  // namespace qorvat::testing
