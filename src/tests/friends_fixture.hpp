#pragma once
// Two applications whose users add each other and become friends through the
// program's own ceremony: real key generation, encapsulation, decapsulation
// and completion threads, frames over each one's network thread on
// 127.0.0.1, time on the shared manual clock. Each application's status
// events pass a tap on their way to its drain, where a test drops, holds,
// repeats or injects them; each completion frame handed to a network thread
// is checked against that side's vault at that moment.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "peer_apps_fixture.hpp"
#include "qorvat/network/status/status_queue.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/app/ceremony/ceremony_adoption.hpp"
#include "qorvat/app/reach/network_tick.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "secret_windows.hpp"

namespace qorvat::testing {

// Between an application's network thread and its drain: every event is
// counted by kind and kept, then passed on unless `pass` says no. A test may
// put events of its own (a held or repeated one) in front of the drain.
struct StatusTap {
  std::optional<network::status::StatusReceiver> from;
  network::status::StatusSender to;
  std::function<bool(network::status::StatusUpdate&)> pass;
  std::vector<network::status::StatusUpdate> seen;  // the ceremony frames' events
  std::map<types::Id32, std::size_t> online;         // presence answers by device
  std::size_t dropped = 0;

  void pump() {
    while (from) {
      auto u = from->try_recv();
      if (!u) return;
      const bool ceremony = std::holds_alternative<network::status::ClutchOfferReceived>(*u) ||
                            std::holds_alternative<network::status::ClutchKemResponseReceived>(*u) ||
                            std::holds_alternative<network::status::ClutchCompleteReceived>(*u) ||
                            std::holds_alternative<network::status::FriendKnockReceived>(*u);
      if (ceremony) seen.push_back(*u);
      if (const auto* o = std::get_if<network::status::Online>(&*u); o && o->online) ++online[o->device];
      if (pass && !pass(*u)) {
        ++dropped;
        continue;
      }
      inject(std::move(*u));
    }
  }
  void inject(network::status::StatusUpdate u) { network::status::send_wake_event(to, std::move(u)); }

  template <class Kind>
  std::vector<Kind> of_kind() const {
    std::vector<Kind> out;
    for (const auto& u : seen) {
      if (const Kind* k = std::get_if<Kind>(&u)) out.push_back(*k);
    }
    return out;
  }
};

class FriendsTest : public PeerAppsTest {
 protected:
  // Each start shows the Ready screen (its network tick pings the contacts),
  // taps the status events and checks each completion frame against the vault.
  void started(Peer& p) override {
    p.app->screen = ui::Screen::ready();
    StatusTap& tap = taps[&p];
    tap = StatusTap{};
    tap.from.emplace(std::move(*p.app->network_events));
    auto [to, rx] = network::status::status_channel();
    tap.to = std::move(to);
    p.app->network_events.emplace(std::move(rx));
    auto& completion = completions[&p];
    completion = std::make_shared<Relay<network::status::ClutchCompleteRequest>>();
    completion->mark = [this, store = p.store](const network::status::ClutchCompleteRequest&) {
      return store->get(chains_key()).has_value();
    };
    auto& senders = *p.app->network_requests;
    senders.clutch_complete = Relay<network::status::ClutchCompleteRequest>::between(completion, std::move(senders.clutch_complete));
  }

  // A and B started, each adding the other as its first contact.
  void add_each_other() {
    start(a, 0x61);
    start(b, 0x62);
    add_friend(a, b);
    add_friend(b, a);
  }

  // Every started peer: its tap pumped, then one tick, after which neither
  // side may stand alone in a completion.
  void tick_all() {
    for (Peer* p : {&a, &b, &c}) {
      if (!p->app) continue;
      taps[p].pump();
      p->app->tick(p->ctx);
      if (p->app->contacts.empty()) continue;
      const std::optional<types::Id32>& id = friend_of(*p).round.ceremony_id;
      if (id && (rounds[p].empty() || rounds[p].back() != *id)) rounds[p].push_back(*id);
      expect_no_lone_completion();
    }
  }

  // A side that is Complete has a lane root which the other side holds too, or
  // the other side is still in the round that yields it. The first breach of a
  // run is reported (later ticks would repeat it).
  void expect_no_lone_completion() {
    if (lone_completion_seen) return;
    for (auto [p, q] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
      if (!p->app || !q->app || p->app->contacts.empty() || q->app->contacts.empty() || !complete(*p)) continue;
      const types::FriendshipChains* ours = chains(*p);
      if (!ours || !ours->lane_root) {
        ADD_FAILURE() << "peer " << int(p->tag) << " is Complete without a lane root";
        continue;
      }
      const types::FriendshipChains* theirs = held_chains(*q);
      if (theirs && theirs->lane_root && *theirs->lane_root == *ours->lane_root) continue;
      const std::optional<types::Id32>& their_round = friend_of(*q).round.ceremony_id;
      if (!rounds[p].empty() && their_round == rounds[p].back()) continue;
      ADD_FAILURE() << "peer " << int(p->tag) << " is Complete with a lane root peer " << int(q->tag)
                    << " neither holds nor is completing a round for (" << types::clutch_state_name(friend_of(*q).clutch_state)
                    << ", " << (theirs ? "other chains" : "no chains") << ")";
      lone_completion_seen = true;
      return;
    }
  }
  bool run_until(const std::function<bool()>& done) {
    return base::testing::eventually([&] {
      tick_all();
      return done();
    });
  }

  // Both chains woven. A probe that reached its friend before that side could
  // place it goes out again only when its retransmission falls due, so when the
  // pair has not woven after a short while, time moves a ping cycle (at most 10).
  void weave_both() {
    const auto both = [&] { return woven(a) && woven(b); };
    for (int cycle = 0; cycle < 10 && !both(); ++cycle) {
      if (base::testing::eventually([&] { tick_all(); return both(); }, std::chrono::seconds(5))) break;
      ASSERT_TRUE(ping_cycle());
    }
    ASSERT_TRUE(both()) << "woven: A " << friend_of(a).chain_woven << ", B " << friend_of(b).chain_woven
                        << ceremony_log_tail();
  }

  // One ping cycle on the manual clock: time moves past every started peer's
  // next ping (and its network tick), then runs until A and B have each heard
  // a pong from the other.
  bool ping_cycle() {
    std::chrono::seconds longest{30};
    for (Peer* p : {&a, &b, &c}) {
      if (!p->app) continue;
      for (const types::Contact& k : p->app->contacts) longest = std::max(longest, ui::sync::ping_interval(k.ping_backoff));
    }
    const std::size_t heard_a = pongs(a, b), heard_b = pongs(b, a);
    clock.advance(longest + std::chrono::seconds(1));
    return run_until([&] { return pongs(a, b) > heard_a && pongs(b, a) > heard_b; });
  }

  // The presence answers `p` took from `from`'s device.
  std::size_t pongs(Peer& p, const Peer& from) { return taps[&p].online[from.device]; }

  static types::Contact& friend_of(Peer& p) { return p.app->contacts[0]; }
  static bool complete(Peer& p) { return friend_of(p).clutch_state == types::ClutchState::Complete; }
  // A worker of the friend's round is running.
  static bool busy(Peer& p) {
    const types::Contact& k = friend_of(p);
    return k.keygen_in_flight || k.round.encap_in_flight || k.round.decap_in_flight || k.round.completion_running;
  }
  static bool woven(Peer& p) { return complete(p) && friend_of(p).chain_woven; }

  types::Id32 friendship_id() const {
    const types::Id32 parties[] = {a.party, b.party};
    return types::compute_friendship_id(parties);
  }
  yelb::EntryKey chains_key() const {
    return storage::entry_key(storage::entry_names::chains, friendship_id());
  }
  // The chains `p` holds for the A-B friendship, whatever its friend row says.
  const types::FriendshipChains* held_chains(Peer& p) const {
    const types::Id32 id = friendship_id();
    for (auto& [held, ch] : p.app->friendships) {
      if (held == id) return &ch;
    }
    return nullptr;
  }
  static const types::FriendshipChains* chains(Peer& p) {
    for (auto& [id, ch] : p.app->friendships) {
      if (friend_of(p).friendship_id && id == *friend_of(p).friendship_id) return &ch;
    }
    return nullptr;
  }

  // The round `p` stored for `peer` overwritten with bytes that do not decode.
  void damage_stored_round(Peer& p, const Peer& peer) {
    std::vector<yelb::VaultWrite> writes;
    for (std::string_view entry : {"keypairs", "slots"}) {
      writes.push_back({storage::entry_key(entry, peer.party), base::Bytes{0xBA, 0xD0, 0x0D}});
    }
    p.store->apply(std::move(writes));
  }

  // Both Complete on one friendship: equal ids, lane roots, history keys and
  // one pair secret under one entry key in both vaults.
  void expect_one_friendship() {
    ASSERT_TRUE(complete(a) && complete(b));
    ASSERT_EQ(friend_of(a).friendship_id, friend_of(b).friendship_id);
    EXPECT_EQ(*friend_of(a).friendship_id, friendship_id());
    const types::FriendshipChains* ca = chains(a);
    const types::FriendshipChains* cb = chains(b);
    ASSERT_TRUE(ca && cb);
    ASSERT_TRUE(ca->lane_root && cb->lane_root && ca->history_key && cb->history_key);
    EXPECT_EQ(*ca->lane_root, *cb->lane_root);
    EXPECT_EQ(*ca->history_key, *cb->history_key);
    EXPECT_EQ(ca->token, cb->token);
    const auto pair = storage::entry_key("fanout_pair", ui::fanout_pair_address(a.device, b.device));
    const auto pa = a.h.vault->get(pair);
    const auto pb = b.h.vault->get(pair);
    ASSERT_TRUE(pa && *pa && pb && *pb) << "the pair secret is stored under one key on both sides";
    EXPECT_EQ(**pa, **pb);
  }

  // The last ceremony lines of the log (both sides share it), for a failure's message.
  static std::string ceremony_log_tail(std::size_t count = 60) {
    logging::flush_log();
    std::vector<std::string> picked;
    for (std::string& line : logging::read_log_texts()) {
      if (line.starts_with("CLUTCH") || line.starts_with("CONSENT") || line.starts_with("CHAIN-PROBE")) {
        picked.push_back(std::move(line));
      }
    }
    std::string out = "\nlast ceremony lines:\n";
    for (std::size_t i = picked.size() > count ? picked.size() - count : 0; i < picked.size(); ++i) {
      out += "  " + picked[i] + "\n";
    }
    return out;
  }

  // Every completion frame each side handed its network thread left after its chains were stored.
  void expect_completions_behind_chains() {
    for (Peer* p : {&a, &b}) {
      const std::vector<bool> marks = completions[p]->marked();
      EXPECT_FALSE(marks.empty()) << "peer " << int(p->tag) << " sent no completion frame";
      for (bool stored : marks) EXPECT_TRUE(stored) << "peer " << int(p->tag) << "'s completion left before its chains";
    }
  }

  // A message each way, each acknowledged back to its writer.
  void exchange_messages(const std::string& from_a, const std::string& from_b) {
    const std::int64_t one = ui::message_stamp();
    write(a, one, from_a);
    ASSERT_TRUE(run_until([&] { return delivered(a, one); })) << "A's message was not acknowledged";
    const std::int64_t two = ui::message_stamp();
    write(b, two, from_b);
    ASSERT_TRUE(run_until([&] { return delivered(b, two); })) << "B's message was not acknowledged";
    EXPECT_EQ(rows_with(b, from_a), 1u);
    EXPECT_EQ(rows_with(a, from_b), 1u);
  }

  // No line of the log shows a byte window of what either side holds secret.
  void expect_no_secret_logged() {
    SecretWindows secrets;
    for (const Peer* p : {&a, &b}) {
      secrets.add(base::testing::filled(p->identity));
      secrets.add(base::testing::filled(static_cast<std::uint8_t>(p->tag + 0x20)));
    }
    const types::FriendshipChains* ca = chains(a);
    ASSERT_TRUE(ca && ca->lane_root && ca->history_key);
    secrets.add(ca->lane_root->span());
    secrets.add(ca->history_key->span());
    if (auto pair = a.h.vault->get(storage::entry_key("fanout_pair", ui::fanout_pair_address(a.device, b.device)));
        pair && *pair) {
      secrets.add(**pair);
    }
    auto dh = types::friendship_dh(base::testing::filled(a.identity), b.party);
    ASSERT_TRUE(dh);
    secrets.add(dh->span());
    secrets.seal();
    logging::flush_log();
    const auto lines = logging::read_log_texts();
    EXPECT_GT(lines.size(), 10u);
    for (const std::string& line : lines) EXPECT_FALSE(secrets.leaks(line)) << line;
  }

  Peer a, b, c;
  std::map<Peer*, StatusTap> taps;
  std::map<Peer*, std::vector<types::Id32>> rounds;  // each ceremony id the peer's friend row took, in order
  std::map<Peer*, std::shared_ptr<Relay<network::status::ClutchCompleteRequest>>> completions;
  bool lone_completion_seen = false;
};

}  // namespace qorvat::testing
