// The blind deposits between four applications started the program's way,
// each with its own vault, device key and network thread on 127.0.0.1: a
// device, its sibling device and two friends. The device makes S and leaves
// it at both friends (live at the first acknowledgement, which leaves only
// once the deposit is on the friend's disk); with its slot emptied, probing
// takes S back from a friend; an empty sibling adopts the sealed S.

#include <gtest/gtest.h>

#include "peer_apps_fixture.hpp"
#include "qorvat/types/contact_state.hpp"
#include "qorvat/app/network_events/blind_deposits.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "yelb/contexts.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;
using ui::SSlotState;

constexpr std::uint8_t kFleetChainsId = 0x5B;

class BlindEndToEnd : public PeerAppsTest {
 protected:
  void SetUp() override {
    PeerAppsTest::SetUp();
    start(device, 0x61);
    start(friend1, 0x62);
    start(friend2, 0x64);
    for (Peer* f : {&friend1, &friend2}) {
      know_online(device, *f);
      know_online(*f, device);
    }
  }
  void know_online(Peer& p, const Peer& peer) {
    know(p, peer);
    p.app->contacts.back().online = true;
  }
  // `p` and `q` know each other as sibling devices sharing the fleet's chains record.
  void siblings(Peer& p, Peer& q) {
    for (auto [a, b] : {std::pair{&p, &q}, std::pair{&q, &p}}) {
      add_sibling(*a, *b);
      types::Contact& c = a->app->contacts.back();
      c.chain_woven = true;
      c.friendship_id = filled(kFleetChainsId);
      auto chains = types::make_friendship_chains(filled(kFleetChainsId), {}, {}, {}, {}, {}, {});
      chains.lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(0x52)));
      a->app->friendships.emplace_back(filled(kFleetChainsId), std::move(chains));
    }
  }
  // Runs the drain of every peer until `done`.
  bool drain_until(std::initializer_list<Peer*> peers, const std::function<bool()>& done) {
    return base::testing::eventually([&] {
      for (Peer* p : peers) (void)ui::check_status_updates(*p->app);
      return done();
    });
  }
  // The deposits `holder`'s vault keeps for `depositor`, as the next start reads them.
  std::vector<types::BlindDeposit> stored_deposits(Peer& holder, const Peer& depositor) {
    auto bytes = holder.h.vault->get(yelb::record_entry_key("state", depositor.party));
    if (!bytes || !*bytes) return {};
    types::Contact back;
    back.identity_key = depositor.party;
    if (!types::decode_contact_state(back, **bytes)) return {};
    return back.blind;
  }
  static const types::Contact& contact_of_peer(Peer& p, const Peer& peer) {
    for (const types::Contact& c : p.app->contacts) {
      if (c.pubkey == peer.device) return c;
    }
    throw std::logic_error("no such contact");
  }

  Peer device, sibling, friend1, friend2;
};

TEST_F(BlindEndToEnd, SIsDepositedAtFriendsTakenBackFromThemAndAdoptedByASibling) {
  // Nobody holds S: probes miss at both friends, a provisional S is made and left at both.
  // The friends make their own S on their own drains, independent of ours.
  ASSERT_TRUE(drain_until({&device, &friend1, &friend2}, [&] {
    return contact_of_peer(device, friend1).blind_deposited && contact_of_peer(device, friend2).blind_deposited &&
           friend1.app->s_slot.state == SSlotState::live && friend2.app->s_slot.state == SSlotState::live;
  }));
  ASSERT_EQ(device.app->s_slot.state, SSlotState::live);
  const base::Secret<32> s = device.app->s_slot.s;
  EXPECT_EQ(device.app->s_slot.s_id, ui::s_id_of(s));
  // Each identity keeps its own S: the friends made theirs and left it with the device.
  for (Peer* f : {&friend1, &friend2}) {
    EXPECT_EQ(f->app->s_slot.state, SSlotState::live);
    EXPECT_FALSE(f->app->s_slot.s == s);
  }
  for (Peer* f : {&friend1, &friend2}) {
    // Acknowledged only once on the friend's disk.
    const auto stored = stored_deposits(*f, device);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].device_key, device.device);
    EXPECT_EQ(stored[0].data.size(), ui::kBlindBlobSize);
  }

  // The slot emptied: a probe takes S back from a friend's deposit.
  ui::zeroize_key_slot(device.app->s_slot);
  device.app->blind_probed.clear();
  ASSERT_TRUE(drain_until({&device, &friend1, &friend2}, [&] { return device.app->s_slot.state == SSlotState::live; }));
  EXPECT_TRUE(device.app->s_slot.s == s);
  EXPECT_EQ(log_lines_starting("S: reconstituted from friend blind (check OK").size(), 1u);

  // An empty sibling device probes ours and adopts the sealed S.
  start(sibling, 0x63, device.identity);
  siblings(device, sibling);
  ASSERT_TRUE(drain_until({&device, &sibling}, [&] { return sibling.app->s_slot.state == SSlotState::live; }));
  EXPECT_TRUE(sibling.app->s_slot.s == s);
  EXPECT_EQ(log_lines_starting("BLIND: served sealed S to sibling device").size(), 1u);
  EXPECT_TRUE(device.app->s_slot.s == s) << "nothing new was made";
}

}  // namespace
}  // namespace qorvat::testing
