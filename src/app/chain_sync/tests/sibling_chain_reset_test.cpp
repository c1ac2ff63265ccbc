// Two devices of one fleet rebuild their sibling chains without a ceremony:
// the one that starts picks the nonce and sends it sealed under the fleet key,
// the other applies the frame through its drain, and both end with the same
// chains. The chains are derived on a worker thread and taken in by the drain,
// only while the sibling is as it was when the derivation started. A nonce is
// applied once per sibling, however often its frame comes.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "base/thread.hpp"
#include "platform_testing.hpp"
#include "primitives/seal_box.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/app/chain_sync/chain_reset.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "sibling_pair_fixture.hpp"

namespace qorvat::testing {
namespace {

namespace ns = network::status;
using base::testing::filled;
using Key = std::array<std::uint8_t, 32>;
using ui::sync::kChainResetThread;

class SiblingChainReset : public SiblingPair {
 protected:
  static std::size_t entries(const ui::QorvatApp& app, const Key& friendship) {
    return static_cast<std::size_t>(std::ranges::count_if(app.friendships, [&](const auto& e) { return e.first == friendship; }));
  }
  static const types::FriendshipChains& chains(const ui::QorvatApp& app, const Key& friendship) {
    return std::ranges::find_if(app.friendships, [&](const auto& e) { return e.first == friendship; })->second;
  }
  static bool stored(const Device& d, const Key& friendship) {
    return d.vault.vault->get(storage::entry_key(storage::entry_names::chains, friendship)).value().has_value();
  }
  // The chain_reset frames among what the device sent.
  static std::vector<ns::PtSendRequest> resets(Device& d) {
    std::vector<ns::PtSendRequest> out;
    for (ns::PtSendRequest& r : sent(d)) {
      if (network::wire::parse_chain_reset(r.frame)) out.push_back(std::move(r));
    }
    return out;
  }
  static ns::ChainResetReceived received(const ns::PtSendRequest& r, const Key& from) {
    ns::ChainResetReceived u;
    u.frame = *network::wire::parse_chain_reset(r.frame);
    u.from = network::SocketAddr::v4({203, 0, 113, 10}, 4383);
    u.signer = from;
    return u;
  }
  static std::size_t probes() { return log_lines_starting("CHAIN-PROBE: sending hidden chain-weave probe").size(); }
  // The derivations the device started, run to their ends, then a drain pass.
  static void derive(Device& d) { finish_all(d, kChainResetThread); }
};

TEST_F(SiblingChainReset, BothDevicesEndWithTheSameChainsStoredAndOneProbeEach) {
  ASSERT_TRUE(a.app->inbound.chain_reset) << "init fills the chat handler's reset seam";
  ASSERT_TRUE(b.app->follow_up_seams.apply_chain_reset) << "init fills the drain's reset seam";
  const Key nonce = filled(0xA7);
  a.app->inbound.chain_reset(*a.app, 0, nonce);
  derive(a);

  std::vector<ns::PtSendRequest> frames = resets(a);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].recipient_key, b.key);
  EXPECT_EQ(frames[0].addr, network::SocketAddr::v4({203, 0, 113, 20}, 4383));
  EXPECT_EQ(frames[0].relay_keys, std::vector<Key>{b.key}) << "no path recorded: the relay carries it too";
  const network::wire::ChainResetFrame frame = *network::wire::parse_chain_reset(frames[0].frame);
  EXPECT_EQ(frame.data.size(), 72u);
  EXPECT_EQ(frame.sender, a.key);
  EXPECT_EQ(*primitives::open_box(fleet_key, frame.data), base::Bytes(nonce.begin(), nonce.end()));

  deliver(b, received(frames[0], a.key));
  derive(b);
  const types::Contact& on_a = a.app->contacts[0];
  const types::Contact& on_b = b.app->contacts[0];
  ASSERT_TRUE(on_a.friendship_id && on_b.friendship_id);
  EXPECT_EQ(*on_a.friendship_id, *on_b.friendship_id);
  EXPECT_EQ(chains(*a.app, *on_a.friendship_id).token, chains(*b.app, *on_b.friendship_id).token);
  EXPECT_EQ(frame.tok, chains(*a.app, *on_a.friendship_id).token);
  EXPECT_TRUE(chains(*a.app, *on_a.friendship_id).lane_root == chains(*b.app, *on_b.friendship_id).lane_root);
  for (Device* d : {&a, &b}) {
    const types::Contact& c = d->app->contacts[0];
    EXPECT_EQ(entries(*d->app, *c.friendship_id), 1u);
    EXPECT_TRUE(stored(*d, *c.friendship_id));
    EXPECT_EQ(c.last_reset_nonce, nonce);
    EXPECT_FALSE(c.chain_woven);
  }
  EXPECT_EQ(probes(), 2u);
  EXPECT_EQ(log_lines_starting("CHAIN-RESET: rebuilding sibling chains with 03030303 (nonce a7a7a7a7)").size(), 2u);
}

TEST_F(SiblingChainReset, WithoutTheFlagOrAWayToTheSiblingNoFrameGoesButTheResetStands) {
  struct Case {
    const char* what;
    bool send;
    std::function<void(types::Contact&)> change;
  } cases[] = {
      {"the flag clear", false, [](types::Contact&) {}},
      {"no device key", true, [](types::Contact& c) { c.pubkey.reset(); }},
      {"no address", true, [](types::Contact& c) { c.ip.reset(); }},
  };
  std::uint8_t fill = 0x10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    c.change(a.app->contacts[0]);
    const Key nonce = filled(++fill);
    ui::sync::apply_chain_reset(*a.app, 0, nonce, c.send);
    derive(a);
    EXPECT_TRUE(resets(a).empty());
    EXPECT_EQ(a.app->contacts[0].last_reset_nonce, nonce);
    EXPECT_EQ(entries(*a.app, *a.app->contacts[0].friendship_id), 1u);
    EXPECT_EQ(log_lines_starting("CHAIN-RESET: rebuilding").size(), 1u);
    EXPECT_EQ(probes(), 1u) << "the probe goes out all the same";
  }
}

TEST_F(SiblingChainReset, WithoutTheFleetKeyNothingIsApplied) {
  with_fleet_key = false;
  Device lone;
  start(lone, ed25519_signer(0x3E));
  link(lone, b, {203, 0, 113, 20});
  ui::sync::apply_chain_reset(*lone.app, 0, filled(0x21), true);
  EXPECT_FALSE(lone.app->contacts[0].friendship_id);
  EXPECT_TRUE(lone.app->friendships.empty());
  EXPECT_TRUE(sent(lone).empty());
  EXPECT_TRUE(lone.names.empty()) << "no derivation started";
  EXPECT_EQ(log_lines_starting("CHAIN-RESET: missing fleet key or device key \u2014 cannot apply").size(), 1u);
  lone.app.reset();
}

// A frame that opens is no proof that it is new: applied again, its nonce
// would derive the chains already in use and reset their lanes, so spent keys
// would encrypt again.
TEST_F(SiblingChainReset, AReplayedFrameChangesNothing) {
  const Key first = filled(0xA1), second = filled(0xA2);
  a.app->inbound.chain_reset(*a.app, 0, first);
  derive(a);
  std::vector<ns::PtSendRequest> frame_one = resets(a);
  ASSERT_EQ(frame_one.size(), 1u);
  // Two copies in one pass: the drain queues both; the second finds the
  // first one's chains being derived.
  b.app->carried_updates.push_back(received(frame_one[0], a.key));
  deliver(b, received(frame_one[0], a.key));
  EXPECT_EQ(b.names.size(), 1u);
  EXPECT_EQ(log_lines_starting("CHAIN-RESET: nonce a1a1a1a1 already being applied with 03030303 \u2014 ignored").size(), 1u);
  derive(b);
  const Key friendship = *b.app->contacts[0].friendship_id;
  EXPECT_EQ(entries(*b.app, friendship), 1u);
  deliver(b, received(frame_one[0], a.key));

  // A newer reset, then the first one's frame once more.
  (void)resets(b);
  a.app->inbound.chain_reset(*a.app, 0, second);
  derive(a);
  std::vector<ns::PtSendRequest> frame_two = resets(a);
  ASSERT_EQ(frame_two.size(), 1u);
  deliver(b, received(frame_two[0], a.key));
  derive(b);
  EXPECT_EQ(b.app->contacts[0].last_reset_nonce, second);
  deliver(b, received(frame_one[0], a.key));
  EXPECT_TRUE(b.names.empty()) << "the replay started a derivation";
  derive(b);
  EXPECT_EQ(b.app->contacts[0].last_reset_nonce, second) << "the replay took the sibling back to spent chains";
  EXPECT_EQ(entries(*b.app, friendship), 1u);
  // Each nonce rebuilt the chains once on each device, and sent one probe there.
  EXPECT_EQ(log_lines_starting("CHAIN-RESET: rebuilding sibling chains").size(), 4u);
  EXPECT_EQ(probes(), 4u);
  EXPECT_FALSE(log_lines_starting("CHAIN-RESET: nonce a1a1a1a1 already applied with 03030303 \u2014 ignored").empty());
}

// A frame captured before a later reset, replayed after the victim restarted:
// the sibling's stored record still names the nonce, so nothing is derived.
TEST_F(SiblingChainReset, ACapturedResetReplayedAfterARestartChangesNothing) {
  const Key first = filled(0xB1), second = filled(0xB2);
  std::vector<ns::PtSendRequest> captured;
  for (const Key& nonce : {first, second}) {
    a.app->inbound.chain_reset(*a.app, 0, nonce);
    derive(a);
    std::vector<ns::PtSendRequest> frames = resets(a);
    ASSERT_EQ(frames.size(), 1u);
    deliver(b, received(frames[0], a.key));
    derive(b);
    captured.push_back(std::move(frames[0]));
  }
  const Key friendship = *b.app->contacts[0].friendship_id;
  const types::Contact before = b.app->contacts[0];
  const auto root_before = chains(*b.app, friendship).lane_root;
  // The restart: what b knows of its sibling is what its vault gives back.
  std::vector<types::Contact> stored_contacts = session::load_siblings_and_contact_states(*b.vault.vault, hp, clock);
  ASSERT_EQ(stored_contacts.size(), 1u);
  EXPECT_EQ(stored_contacts[0].reset_nonces, (std::vector<Key>{first, second}));
  b.app->contacts = std::move(stored_contacts);
  logging::clear_log();
  for (const ns::PtSendRequest& old : captured) deliver(b, received(old, a.key));
  EXPECT_TRUE(b.names.empty()) << "a replay started a derivation";
  derive(b);
  EXPECT_EQ(b.app->contacts[0].friendship_id, before.friendship_id);
  EXPECT_EQ(b.app->contacts[0].last_reset_nonce, second);
  EXPECT_TRUE(chains(*b.app, friendship).lane_root == root_before);
  EXPECT_EQ(entries(*b.app, friendship), 1u);
  EXPECT_TRUE(log_lines_starting("CHAIN-RESET: rebuilding").empty());
}

// The stored memory keeps the newest nonces; the oldest leaves past its bound.
TEST(ResetNonceMemory, KeepsTheNewestNoncesOnceEachAndTheLastOneNamed) {
  const auto nonce = [](std::size_t i) {
    Key n = filled(0xC0);
    n[0] = static_cast<std::uint8_t>(i);
    return n;
  };
  types::Contact c;
  const std::size_t written = types::kResetNonceMemory + 3;
  for (std::size_t i = 0; i < written; ++i) types::remember_reset_nonce(c, nonce(i));
  types::remember_reset_nonce(c, nonce(3));  // again: it moves to the end, once
  EXPECT_EQ(c.reset_nonces.size(), types::kResetNonceMemory);
  for (std::size_t i : {0u, 1u, 2u}) EXPECT_FALSE(types::reset_nonce_applied(c, nonce(i))) << i;
  for (std::size_t i = 3; i < written; ++i) EXPECT_TRUE(types::reset_nonce_applied(c, nonce(i))) << i;
  EXPECT_EQ(c.reset_nonces.front(), nonce(4));
  EXPECT_EQ(c.reset_nonces.back(), nonce(3));
  EXPECT_EQ(c.last_reset_nonce, nonce(3));
}

// The friendship secret takes seconds to grow: the UI thread hands the
// material to the worker "chain-reset", which sends the chains back and wakes
// the loop; only the drain applies them.
TEST_F(SiblingChainReset, TheChainsAreDerivedOnTheirOwnThreadAndAppliedByTheDrain) {
  struct SendingThreads {
    std::mutex mu;
    std::vector<std::string> names;
  };
  auto sending = std::make_shared<SendingThreads>();
  auto [tx, rx] = base::channel<ui::sync::ChainResetDerived>([sending] {
    std::lock_guard lock(sending->mu);
    sending->names.push_back(base::thread_name());
  });
  a.app->chain_reset_results = ui::sync::ChainResetChannel{std::move(tx), std::move(rx)};
  auto proxy = std::make_shared<RecordingProxy>();
  a.app->set_event_proxy(proxy);
  const Key nonce = filled(0xA9);

  a.app->inbound.chain_reset(*a.app, 0, nonce);
  EXPECT_EQ(a.names, std::vector<std::string>{std::string(kChainResetThread)});
  (void)ui::check_status_updates(*a.app);
  EXPECT_TRUE(a.app->friendships.empty()) << "chains applied before the worker ran";
  EXPECT_FALSE(a.app->contacts[0].last_reset_nonce);
  EXPECT_TRUE(resets(a).empty());
  EXPECT_EQ(probes(), 0u);

  ASSERT_TRUE(finish_thread(a, kChainResetThread));
  {
    std::lock_guard lock(sending->mu);
    EXPECT_EQ(sending->names, std::vector<std::string>{std::string(kChainResetThread)});
  }
  EXPECT_EQ(proxy->wait_for(1), std::vector<vimra::UserEvent>{static_cast<vimra::UserEvent>(ui::sync::kChainResetWake)});
  EXPECT_TRUE(a.app->friendships.empty()) << "the worker touched the application";

  (void)ui::check_status_updates(*a.app);
  ASSERT_TRUE(a.app->contacts[0].friendship_id);
  EXPECT_EQ(a.app->contacts[0].last_reset_nonce, nonce);
  EXPECT_EQ(entries(*a.app, *a.app->contacts[0].friendship_id), 1u);
  EXPECT_TRUE(stored(a, *a.app->contacts[0].friendship_id));
  EXPECT_EQ(resets(a).size(), 1u);
  EXPECT_EQ(probes(), 1u);
}

// What may change while the chains are derived: a result that no longer fits
// its sibling is dropped whole; one whose sibling only moved in the list is
// applied to it where it now is.
TEST_F(SiblingChainReset, ChainsDerivedForASiblingThatChangedAreDropped) {
  struct Case {
    const char* what;
    std::function<void(Device&)> meanwhile;
    bool applied;
    const char* why;
  } cases[] = {
      {"another reset landed first",
       [](Device& d) {
         ui::sync::apply_chain_reset(*d.app, 0, filled(0xB2), false);
         ASSERT_EQ(d.held.size(), 2u);
         std::swap(d.held[0], d.held[1]);
         finish_thread(d, kChainResetThread);
         (void)ui::check_status_updates(*d.app);
         ASSERT_EQ(d.app->contacts[0].last_reset_nonce, filled(0xB2));
       },
       false, "the sibling's chains changed meanwhile"},
      {"the sibling left", [](Device& d) { d.app->contacts.clear(); }, false, "the sibling is gone"},
      {"the fleet key changed",
       [](Device& d) { d.app->services->fleet_key().set(base::Secret<32>(filled(0x50))); }, false,
       "the fleet key changed meanwhile"},
      {"a friend came before it",
       [](Device& d) {
         types::Contact other;
         other.identity_key = filled(0x91);
         other.identity_hash = filled(0x92);
         d.app->contacts.insert(d.app->contacts.begin(), std::move(other));
       },
       true, ""},
  };
  const Key nonce = filled(0xB1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    Device d;
    start(d, ed25519_signer(0x3E));
    link(d, b, {203, 0, 113, 20});
    ui::sync::apply_chain_reset(*d.app, 0, nonce, true);
    c.meanwhile(d);
    derive(d);
    const auto sibling = std::ranges::find_if(d.app->contacts, [](const types::Contact& x) { return x.sibling; });
    if (c.applied) {
      ASSERT_NE(sibling, d.app->contacts.end());
      EXPECT_EQ(sibling->last_reset_nonce, nonce);
      EXPECT_EQ(resets(d).size(), 1u);
      EXPECT_EQ(d.app->friendships.size(), 1u);
      continue;
    }
    EXPECT_EQ(log_lines_starting(std::string("CHAIN-RESET: chains derived for nonce b1b1b1b1 dropped \u2014 ") + c.why).size(),
              1u);
    EXPECT_TRUE(resets(d).empty()) << "a frame for chains never applied";
    if (sibling != d.app->contacts.end()) {
      EXPECT_NE(sibling->last_reset_nonce, nonce);
    }
    EXPECT_LE(d.app->friendships.size(), 1u);
  }
}

}  // namespace
}  // namespace qorvat::testing
