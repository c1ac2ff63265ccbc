// Taking a finished completion in: stale rounds and eras dropped, the pair
// secret stored under the one key both devices compute, the chains adopted
// (or left when their era is already held), our proof checked against one the
// peer sent early, the contact and its round saved, the completion frame
// released only once the chains are stored, and the chain-weave probe sent.

#include <future>
#include <mutex>

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "conversation_app_testing.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/groups/lane_gc.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/round_codec.hpp"
#include "qorvat/app/ceremony/ceremony_adoption.hpp"
#include "qorvat/app/ceremony/round_store.hpp"
#include "qorvat/app/messaging/chain_probe.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

using network::status::ClutchCompleteRequest;
using types::Id32;

const Id32 kRound = filled(0xCE);
const Id32 kDevice = filled(0x77);  // the friend's device key

class CeremonyAdoption : public ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    app->storage = h.vault;
    app->worker_channels.emplace();
    receivers.emplace(attach_network_requests());
    // Each completion frame is looked at the moment it is handed to the
    // network: were its friendship's chains on disk by then?
    auto [tx, rx] = base::channel<ClutchCompleteRequest>([this] {
      while (auto r = complete_rx->try_recv()) {
        const bool stored = groups::gc_retired_lanes_at_load(stored_friendship, *h.vault).has_value();
        std::lock_guard lock(mu);
        frames.push_back({std::move(*r), stored});
        if (frames.size() == 1) arrived.set_value();
      }
    });
    complete_rx.emplace(std::move(rx));
    app->network_requests->clutch_complete = std::move(tx);
    types::Contact& c = app->contacts[kFriend];
    c.pubkey = kDevice;
    c.round.ceremony_id = kRound;
    c.round.completion_running = true;
  }
  void TearDown() override {
    if (app) app->chains_writer.stop();
    ConversationAppTest::TearDown();
  }

  types::CeremonyResult result(std::uint8_t root = 0x51) {
    types::CeremonyResult r;
    const Id32 parties[] = {filled(0x0A), app->contacts[kFriend].identity_key};
    r.chains = types::make_friendship_chains(types::compute_friendship_id(parties), {parties[0], parties[1]}, {}, {},
                                             {}, {}, {});
    r.chains.lane_root = base::Secret<32>(filled(root));
    r.chains.history_key = base::Secret<32>(filled(0x52));
    r.contact_id = app->contacts[kFriend].id;
    r.eggs_proof = filled(0xE9);
    r.identity_key = app->contacts[kFriend].identity_key;
    r.ceremony_id = kRound;
    r.token = filled(0x70);
    r.their_hqc_prefix = 0x0807060504030201ULL;
    r.pair_secret = base::Secret<32>(filled(0x9A));
    r.address = network::SocketAddr::v4({10, 0, 0, 9}, 4242);
    stored_friendship = r.chains.friendship_id;
    return r;
  }
  bool adopt(types::CeremonyResult r) {
    EXPECT_TRUE(app->worker_channels->ceremony_completion.tx.send(std::move(r)));
    return ui::check_clutch_ceremonies(*app);
  }
  // The completion frame the writer released; waits for it (bounded).
  std::pair<ClutchCompleteRequest, bool> released_frame() {
    EXPECT_EQ(arrived_future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    std::lock_guard lock(mu);
    return {frames.at(0).first, frames.at(0).second};
  }
  std::size_t frame_count() {
    std::lock_guard lock(mu);
    return frames.size();
  }
  types::FriendshipChains* held(const Id32& id) {
    for (auto& [fid, chains] : app->friendships) {
      if (fid == id) return &chains;
    }
    return nullptr;
  }
  types::Contact& friend_contact() { return app->contacts[kFriend]; }
  Id32 our_device() { return app->services->device_keys()->ed25519_public_key(); }

  std::optional<network::status::NetworkRequestReceivers> receivers;
  std::optional<base::Receiver<ClutchCompleteRequest>> complete_rx;
  std::mutex mu;
  std::vector<std::pair<ClutchCompleteRequest, bool>> frames;
  std::promise<void> arrived;
  std::future<void> arrived_future = arrived.get_future();
  Id32 stored_friendship{};
};

TEST_F(CeremonyAdoption, APairAddressIsTheSameFromBothDevices) {
  const Id32 a = filled(0x01), b = filled(0xF0);
  base::Bytes input;
  const std::string_view tag = "QORVAT_FANOUT_PAIR_ADDR_v";
  input.insert(input.end(), tag.begin(), tag.end());
  input.push_back(0);
  input.insert(input.end(), a.begin(), a.end());
  input.insert(input.end(), b.begin(), b.end());
  EXPECT_EQ(ui::fanout_pair_address(a, b), primitives::blake3(input));
  EXPECT_EQ(ui::fanout_pair_address(b, a), primitives::blake3(input));
}

TEST_F(CeremonyAdoption, AnAdoptedResultStoresItsSecretsAndReleasesTheProofOnlyAfterTheChains) {
  app->awaiting_pair_secret.insert(kDevice);
  const types::CeremonyResult r = result();
  const Id32 fid = r.chains.friendship_id;
  ASSERT_TRUE(adopt(types::CeremonyResult(r)));

  const types::Contact& c = friend_contact();
  EXPECT_FALSE(c.round.completion_running);
  EXPECT_EQ(c.friendship_id, fid);
  EXPECT_TRUE(c.round.eggs_produced);
  EXPECT_EQ(c.round.our_proof, r.eggs_proof);
  EXPECT_EQ(c.round.proof_resends_left, 5);
  EXPECT_EQ(c.clutch_state, types::ClutchState::AwaitingProof);
  ASSERT_NE(held(fid), nullptr);
  EXPECT_EQ(*held(fid)->lane_root, *r.chains.lane_root);

  // The pair secret, where both devices look for it.
  auto pair = h.vault->get(storage::entry_key("fanout_pair", ui::fanout_pair_address(kDevice, our_device())));
  ASSERT_TRUE(pair && *pair);
  EXPECT_EQ(**pair, base::Bytes(32, 0x9A));
  EXPECT_FALSE(app->awaiting_pair_secret.contains(kDevice));
  ASSERT_EQ(app->minted_pair_secrets.size(), 1u);
  EXPECT_FALSE(app->newly_egged_sibling);
  EXPECT_EQ(lines_starting("PAIR: secret minted with friend 77777777").size(), 1u);
  EXPECT_EQ(lines_starting("CLUTCH: proof queued behind the durable chains write for deadbeef").size(), 1u);
  EXPECT_EQ(lines_starting("CLUTCH: Awaiting proof from deadbeef (we sent ours)").size(), 1u);

  // The round as it stands now is what a restart finds.
  auto slots = h.vault->get(storage::entry_key("slots", c.identity_key));
  ASSERT_TRUE(slots && *slots);
  types::CeremonyRound stored;
  ASSERT_TRUE(types::decode_round_slots(**slots, stored));
  EXPECT_TRUE(stored.eggs_produced);
  EXPECT_EQ(stored.our_proof, r.eggs_proof);

  const auto [frame, chains_were_stored] = released_frame();
  EXPECT_TRUE(chains_were_stored) << "the completion frame left before its chains were on disk";
  EXPECT_EQ(frame.tok, r.token);
  EXPECT_EQ(frame.provenance, kRound);
  EXPECT_EQ(frame.eggs_proof, r.eggs_proof);
  EXPECT_EQ(frame.device_key, kDevice);
  EXPECT_EQ(frame.signer_key, our_device());
  EXPECT_EQ(frame.addr, r.address) << "without a known device address the result's address is used";
}

TEST_F(CeremonyAdoption, WithoutADeviceKeyTheChainsAreKeptButNoProofOrPairSecretGoesOut) {
  friend_contact().pubkey.reset();
  ASSERT_TRUE(adopt(result()));
  EXPECT_TRUE(friend_contact().round.eggs_produced);
  EXPECT_NE(held(stored_friendship), nullptr);
  EXPECT_TRUE(lines_starting("PAIR:").empty());
  EXPECT_TRUE(lines_starting("CLUTCH: proof queued").empty());
  app->chains_writer.stop();
  EXPECT_TRUE(groups::gc_retired_lanes_at_load(stored_friendship, *h.vault).has_value()) << "chains still stored";
  EXPECT_EQ(frame_count(), 0u);
}

TEST_F(CeremonyAdoption, StaleRoundsAndErasAreDroppedAndTheContactCanCompleteAgain) {
  struct Case {
    const char* name;
    std::function<void(types::CeremonyResult&)> arrange;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"a newer round", [this](types::CeremonyResult&) { friend_contact().round.ceremony_id = filled(0xCF); },
       "CLUTCH: ceremony result is for round cececece\u2026 but the slot is on cfcfcfcf \u2014 stale round, dropped"},
      {"no round", [this](types::CeremonyResult&) { friend_contact().round.ceremony_id.reset(); },
       "CLUTCH: ceremony result is for round cececece\u2026 but the slot is on none \u2014 stale round, dropped"},
      {"woven from an era no longer held",
       [this](types::CeremonyResult& r) {
         types::FriendshipChains moved = r.chains;
         moved.lane_root = base::Secret<32>(filled(0x61));
         app->friendships.emplace_back(r.chains.friendship_id, std::move(moved));
         r.woven = 1;
         r.woven_from_tag = 0x2a;
       },
       "ERA: woven result ratchets from 0000002a but we now hold "},
      {"woven without chains",
       [](types::CeremonyResult& r) {
         r.woven = 1;
         r.woven_from_tag = 0x2a;
       },
       "ERA: woven result ratchets from 0000002a but we now hold none \u2014 stale round, dropped"},
  };
  for (const Case& k : cases) {
    logging::clear_log();
    app->friendships.clear();
    friend_contact().round.ceremony_id = kRound;
    friend_contact().round.completion_running = true;
    friend_contact().round.eggs_produced = false;
    types::CeremonyResult r = result();
    k.arrange(r);
    const std::size_t held_before = app->friendships.size();
    EXPECT_FALSE(adopt(std::move(r))) << k.name;
    EXPECT_EQ(lines_starting(k.line).size(), 1u) << k.name;
    EXPECT_FALSE(friend_contact().round.completion_running) << k.name;
    EXPECT_FALSE(friend_contact().round.eggs_produced) << k.name;
    EXPECT_EQ(app->friendships.size(), held_before) << k.name;
  }
  EXPECT_EQ(frame_count(), 0u);
}

TEST_F(CeremonyAdoption, AnEraAlreadyHeldIsLeftAndAnotherIsSuperseded) {
  types::CeremonyResult first = result(0x51);
  types::FriendshipChains mine = first.chains;
  mine.era_index = 9;
  app->friendships.emplace_back(first.chains.friendship_id, mine);
  ASSERT_TRUE(adopt(std::move(first)));
  EXPECT_EQ(held(stored_friendship)->era_index, 9u) << "the same lane root changes nothing";
  EXPECT_EQ(lines_starting("ERA: ceremony re-completed era ").size(), 1u);

  friend_contact().round.completion_running = true;
  ASSERT_TRUE(adopt(result(0x53)));
  EXPECT_EQ(*held(stored_friendship)->lane_root, base::Secret<32>(filled(0x53)));
  ASSERT_TRUE(held(stored_friendship)->retired);
  EXPECT_EQ(lines_starting("ERA: ceremony superseded era ").size(), 1u);
}

TEST_F(CeremonyAdoption, AResultForARemovedContactStillStoresItsChains) {
  types::CeremonyResult r = result();
  r.contact_id = filled(0x99);
  EXPECT_FALSE(adopt(std::move(r)));
  EXPECT_NE(held(stored_friendship), nullptr);
  EXPECT_EQ(lines_starting("CLUTCH: Ceremony result contact_id 99999999... not found in contacts!").size(), 1u);
  app->chains_writer.stop();
  EXPECT_TRUE(groups::gc_retired_lanes_at_load(stored_friendship, *h.vault).has_value());
  EXPECT_EQ(frame_count(), 0u);
}

TEST_F(CeremonyAdoption, WithoutASessionResultsWait) {
  app->identity.user_identity_seed.reset();
  EXPECT_FALSE(adopt(result()));
  EXPECT_TRUE(friend_contact().round.completion_running);
  app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(filled(0x11)));
  EXPECT_TRUE(ui::check_clutch_ceremonies(*app)) << "the waiting result is taken later";
}

TEST_F(CeremonyAdoption, AnEarlyProofIsCheckedAgainstOurs) {
  struct Case {
    const char* name;
    bool held;
    std::optional<Id32> round;
    Id32 proof;
    types::ClutchState state;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"none held", false, std::nullopt, {}, types::ClutchState::AwaitingProof,
       "CLUTCH: Awaiting proof from deadbeef (we sent ours)"},
      {"another round", true, filled(0x01), filled(0xE9), types::ClutchState::AwaitingProof,
       "CLUTCH: stored early proof from deadbeef is cross-round (theirs 01010101\u2026 vs ours cececece\u2026)"},
      {"no round", true, std::nullopt, filled(0xE9), types::ClutchState::AwaitingProof,
       "CLUTCH: stored early proof from deadbeef is cross-round (theirs none\u2026"},
      {"this round, equal", true, kRound, filled(0xE9), types::ClutchState::Complete,
       "CLUTCH: Early proof verified with deadbeef! \u2713 proof=e9e9e9e9e9e9e9e9..."},
      {"this round, different", true, kRound, filled(0xEA), types::ClutchState::AwaitingProof,
       "CLUTCH: \u26a0 PROOF MISMATCH with deadbeef (same round cececece\u2026) ours=e9e9e9e9e9e9e9e9... "
       "theirs=eaeaeaeaeaeaeaea..."},
  };
  for (const Case& k : cases) {
    logging::clear_log();
    record.sends.clear();
    types::Contact& c = friend_contact();
    c.clutch_state = types::ClutchState::Pending;
    c.round.completion_running = true;
    c.round.early_proof_held = k.held;
    c.round.early_proof_round = k.round;
    c.round.early_proof = k.proof;
    c.round.completion_done_at.reset();
    c.completed_their_hqc_prefix.reset();
    c.weave_probe.probe_sent = false;
    ASSERT_TRUE(adopt(result())) << k.name;
    const types::Contact& after = friend_contact();
    EXPECT_EQ(after.clutch_state, k.state) << k.name;
    EXPECT_EQ(lines_starting(k.line).size(), 1u) << k.name;
    EXPECT_FALSE(after.round.early_proof_held) << k.name;
    const bool complete = k.state == types::ClutchState::Complete;
    EXPECT_EQ(after.round.completion_done_at.has_value(), complete) << k.name;
    if (complete) {
      EXPECT_EQ(after.completed_their_hqc_prefix, (std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
      // Complete at once: our half of the chain-weave probe goes out.
      ASSERT_EQ(record.sends.size(), 1u);
      EXPECT_EQ(record.sends[0].contact, kFriend);
      EXPECT_TRUE(record.sends[0].message.body.empty());
      EXPECT_EQ(record.sends[0].message.control, conversation::ControlValue{.tag = 0});
      EXPECT_TRUE(after.weave_probe.probe_sent);
      EXPECT_EQ(lines_starting("CHAIN-PROBE: sending hidden chain-weave probe").size(), 1u);
    } else {
      EXPECT_TRUE(record.sends.empty()) << k.name << ": no probe before the ceremony is complete";
    }
  }
}

TEST_F(CeremonyAdoption, TheProbeGoesOnlyOnAFreeCompleteChainAndOnce) {
  struct Case {
    const char* name;
    types::ClutchState state;
    bool friendship;
    std::size_t pending;
    bool already_sent;
    bool sent;
  };
  const std::vector<Case> cases = {
      {"complete, three waiting", types::ClutchState::Complete, true, 3, false, true},
      {"complete, four waiting", types::ClutchState::Complete, true, 4, false, false},
      {"awaiting the proof", types::ClutchState::AwaitingProof, true, 0, false, false},
      {"no friendship", types::ClutchState::Complete, false, 0, false, false},
      {"sent since armed", types::ClutchState::Complete, true, 0, true, false},
  };
  const Id32 fid = filled(0xF1);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    record.sends.clear();
    app->friendships.clear();
    types::FriendshipChains chains;
    chains.pending_rows.resize(k.pending);
    app->friendships.emplace_back(fid, std::move(chains));
    types::Contact& c = friend_contact();
    c.clutch_state = k.state;
    c.friendship_id = k.friendship ? std::optional<Id32>(fid) : std::nullopt;
    c.weave_probe.probe_sent = k.already_sent;
    ui::send_chain_probe(*app, kFriend);
    EXPECT_EQ(record.sends.size(), k.sent ? 1u : 0u);
    EXPECT_EQ(c.weave_probe.probe_sent, k.sent || k.already_sent);
  }
  // A send the gate refuses leaves the probe armed for a later try.
  record.send_ok = false;
  friend_contact().weave_probe.probe_sent = false;
  app->friendships.clear();
  friend_contact().friendship_id = fid;
  ui::send_chain_probe(*app, kFriend);
  EXPECT_EQ(record.sends.size(), 1u);
  EXPECT_FALSE(friend_contact().weave_probe.probe_sent);
}

}  // namespace
}  // namespace qorvat::testing
