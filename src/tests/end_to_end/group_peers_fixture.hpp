#pragma once
// The friends' applications grown to three for a group: A, B and C each with
// its own memory vault, network thread on 127.0.0.1 and signed-in session,
// each device the one member of its identity's fleet at the in-process
// discovery service, whose relay and pipes run behind its HTTPS front. A is
// friends with B and with C over woven friendships; B and C are no friends:
// each finds the other as a member of a group they share and folds its fleet
// from the service, and what they send each other goes through the service's
// relay. Every chat frame each network thread
// hands its drain is kept, and a test may drop one on its way or hand a kept
// one to a drain again. Threads the programs start run at once and are joined
// before the service goes.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "base/thread.hpp"
#include "friends_fixture.hpp"
#include "qorvat/groups/molecule_index.hpp"
#include "qorvat/groups/standing.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/app/messaging/inbound_frame.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/messaging/post_message.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/groups/group_actions.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "service_client/service_clients.hpp"
#include "service_client/testing/https_front.hpp"
#include "service_client/testing/test_ca.hpp"
#include "zemk/fleet_service.hpp"
#include "zemk/testing/fake_relay.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace qorvat::testing {

// One chat frame a network thread handed its drain.
struct HeardFrame {
  Peer* at = nullptr;
  network::status::ChatMessage frame;
};

class GroupPeersTest : public FriendsTest {
 protected:
  void SetUp() override {
    FriendsTest::SetUp();
    clock.set_wall(base::system_clock().wall_now());  // the service checks stamps against its own time
    start(a, 0x61, a_identity);
    start(b, 0x62);
    start(c, 0x63);
    befriend(a, b);
    befriend(b, a);
    befriend(a, c);
    befriend(c, a);
  }
  void TearDown() override {
    FriendsTest::TearDown();
    std::vector<std::thread> taken;
    {
      std::lock_guard lock(threads_mu_);
      taken = std::move(threads_);
    }
    for (std::thread& t : taken) t.join();
  }

  // Each pair's friendship under its own id.
  types::Id32 friendship_with(const Peer& p, const Peer& peer) const override {
    const types::Id32 parties[] = {p.party, peer.party};
    return types::compute_friendship_id(parties);
  }

  void starting(Peer& p) override {
    service_client::ServiceConfig config;
    config.base_url = front.url();
    config.ca_pem = ca.certificate_pem();
    config.signing_key = service.service_key();
    p.app->services->set_service_clients(std::make_shared<service_client::ServiceClients>(config));
    p.app->thread_starter = [this](std::string name, std::function<void()> body) {
      std::lock_guard lock(threads_mu_);
      threads_.push_back(base::spawn_named(std::move(name), std::move(body)));
      return true;
    };
  }

  // The friends' start, then the peer's device as its fleet's one member at
  // the service and its session signed in under its handle proof (the one its
  // friends know it by); its chat frames kept as they reach its drain.
  void started(Peer& p) override {
    using base::testing::filled;
    FriendsTest::started(p);
    const auto device = primitives::Ed25519KeyPair::from_seed(filled(static_cast<std::uint8_t>(p.tag + 0x20)));
    const types::Id32 seed = filled(p.identity);
    ASSERT_TRUE(::zemk::establish_fleet_membership(service.endpoint(), device, handle_proof(p), seed));
    ui::SessionRoots roots;
    roots.parts[ui::kIdentitySeedPart] = base::Secret<32>(seed);
    roots.parts[ui::kIdentityBindingPart] = base::Secret<32>(filled(static_cast<std::uint8_t>(p.tag + 0x40)));
    roots.parts[ui::kHandleHashPart] = base::Secret<32>(handle_proof(p));
    p.app->live_session = roots;
    taps[&p].pass = [this, at = &p](network::status::StatusUpdate& u) {
      const auto* m = std::get_if<network::status::ChatMessage>(&u);
      if (m == nullptr) return true;
      if (drop && drop(*at, *m)) return false;
      heard.push_back(HeardFrame{at, *m});
      return true;
    };
  }

  // Every peer ticked until `done`, time moving 2 ms a round: the message
  // stamps a program takes from its clock differ as they would.
  bool run_until(const std::function<bool()>& done, std::chrono::milliseconds bound = base::testing::kEventBound) {
    return base::testing::eventually(
        [&] {
          clock.advance(std::chrono::milliseconds(2));
          tick_all();
          return done();
        },
        bound);
  }

  // The handle proof `p`'s friends know it by.
  static types::Id32 handle_proof(const Peer& p) { return contact_of(p).identity_hash; }

  // `at`'s contact for `of` (past the end when `of` is no contact of `at`'s).
  static std::size_t contact_in(const Peer& at, const Peer& of) {
    for (std::size_t i = 0; i < at.app->contacts.size(); ++i) {
      if (at.app->contacts[i].pubkey == of.device) return i;
    }
    return at.app->contacts.size();
  }
  // The devices `at` folded for `of` as a member of a group they share (none: never folded).
  static std::optional<std::vector<types::Id32>> folded_for(const Peer& at, const Peer& of) {
    for (const ui::FoldedPeer& f : at.app->folded_peers) {
      if (f.member_id == of.party) return std::vector<types::Id32>(f.members.begin(), f.members.end());
    }
    return std::nullopt;
  }
  Peer* peer_of_party(const types::Id32& party) {
    for (Peer* p : {&a, &b, &c}) {
      if (p->party == party) return p;
    }
    return nullptr;
  }

  // The conversation token of the chains `p` keeps under `id` (a friendship or a group).
  static types::Id32 token_of(Peer& p, const types::Id32& id) {
    const types::FriendshipChains* chains = ui::chains_of_friendship(*p.app, id);
    return chains != nullptr ? chains->token : types::Id32{};
  }

  // `p`'s user founds a group of the typed name, founded on the tick that
  // takes its bundle from the seal worker: its id.
  std::optional<types::Id32> found(Peer& p, std::string_view typed) {
    if (!p.app->search_box) p.app->search_box.emplace();
    p.app->new_atom_mode = true;
    p.app->search_box->replace_text(typed);
    const std::size_t before = p.app->molecules.size();
    ui::found_molecule(*p.app, p.app->search_box->text());
    if (!run_until([&] { return p.app->molecules.size() > before; })) return std::nullopt;
    return p.app->molecules.back().molecule_id;
  }

  static const groups::RosterRecords* roster(Peer& p, const types::Id32& g) {
    const groups::MoleculeRoster* r = groups::find_roster(std::span<const groups::MoleculeRoster>(p.app->molecules), g);
    return r != nullptr ? &r->records : nullptr;
  }
  static std::vector<types::Id32> standing(Peer& p, const types::Id32& g) {
    const groups::RosterRecords* r = roster(p, g);
    return r != nullptr ? groups::chain_ids_matching(*r) : std::vector<types::Id32>{};
  }
  static types::FriendshipChains* chains(Peer& p, const types::Id32& g) { return ui::chains_of_friendship(*p.app, g); }
  static conversation::Conversation* group_conversation(Peer& p, const types::Id32& g) {
    const auto at = ui::find_conversation_by_token(p.app->conversations, g);
    return at ? &p.app->conversations[*at] : nullptr;
  }
  // The rows of `p`'s group conversation whose text is `text`.
  static std::size_t group_rows_with(Peer& p, const types::Id32& g, std::string_view text) {
    const conversation::Conversation* conv = group_conversation(p, g);
    if (conv == nullptr) return 0;
    return static_cast<std::size_t>(std::ranges::count_if(conv->rows, [&](const auto& r) { return r.content == text; }));
  }

  // `p`'s user writes to the group: the row goes into the group conversation
  // and its send into the group queue the pump posts from. Its time.
  static std::int64_t say(Peer& p, const types::Id32& g, std::string text) {
    const std::int64_t stamp = ui::post_stamp(*p.app);
    conversation::MessageRow row;
    row.content = text;
    row.timestamp = stamp;
    row.is_outgoing = true;
    row.notified = true;
    if (conversation::Conversation* conv = group_conversation(p, g)) conv->rows.push_back(row);
    ui::QueuedGroupSend s;
    s.message = ui::ChatMessage{.body = std::move(text), .timestamp = stamp};
    s.group_token = g;
    s.queued_tick = p.app->tick_count;
    p.app->queued_group_sends.push_back(std::move(s));
    return stamp;
  }

  // The frames `at` heard on `token` from the kept list, from position `from` on.
  std::vector<network::status::ChatMessage> heard_on(const Peer& at, const types::Id32& token, std::size_t from = 0) const {
    std::vector<network::status::ChatMessage> out;
    for (std::size_t i = from; i < heard.size(); ++i) {
      if (heard[i].at == &at && heard[i].frame.tok == token) out.push_back(heard[i].frame);
    }
    return out;
  }
  // `p`'s drain takes `frame` again, as its network thread would hand it.
  void hand_again(Peer& p, const network::status::ChatMessage& frame) { taps[&p].inject(frame); }

  // Every member holds one roster, the same era (root, history key and index)
  // and no pending era; `members` stand.
  bool settled(const types::Id32& g, std::initializer_list<Peer*> members) {
    Peer* first = *members.begin();
    const groups::RosterRecords* r0 = roster(*first, g);
    const types::FriendshipChains* k0 = chains(*first, g);
    if (r0 == nullptr || k0 == nullptr || !k0->lane_root || k0->pending) return false;
    std::vector<types::Id32> parties;
    for (Peer* p : members) parties.push_back(p->party);
    std::ranges::sort(parties);
    for (Peer* p : members) {
      const groups::RosterRecords* r = roster(*p, g);
      const types::FriendshipChains* k = chains(*p, g);
      if (r == nullptr || k == nullptr || !(*r == *r0) || !k->lane_root || k->pending) return false;
      if (k->era_index != k0->era_index || *k->lane_root != *k0->lane_root) return false;
      if (k->history_key != k0->history_key) return false;
      if (groups::chain_ids_matching(*r) != parties) return false;
    }
    return true;
  }
  std::string state_of(const types::Id32& g) {
    std::string out;
    for (Peer* p : {&a, &b, &c}) {
      out += "\n  peer " + std::to_string(p->tag) + ": ";
      const groups::RosterRecords* r = roster(*p, g);
      const types::FriendshipChains* k = chains(*p, g);
      out += r ? std::to_string(groups::chain_ids_matching(*r).size()) + " standing, " +
                     std::to_string(r->members.size()) + " members, " + std::to_string(r->vouches.size()) + " vouches"
               : std::string("no roster");
      if (const groups::RosterRecords* ra = roster(a, g); r != nullptr && ra != nullptr && p != &a) {
        out += *r == *ra ? ", roster as A's" : ", roster unlike A's";
      }
      if (k) {
        out += ", era " + std::to_string(k->era_index) +
               (k->lane_root ? " key " + base::to_hex(base::ByteView(k->lane_root->span()).first(4)) : " (no root)") +
               (k->pending ? ", pending " + std::to_string(k->pending->index) : std::string());
      } else {
        out += ", no chains";
      }
      out += ", phase " + std::to_string(ui::molecule_local_of(*p->app, g).phase);
    }
    return out + molecule_log_tail();
  }
  static std::string molecule_log_tail(std::size_t count = 60) {
    logging::flush_log();
    std::vector<std::string> picked;
    for (std::string& line : logging::read_log_texts()) {
      if (line.starts_with("MOLECULE") || line.starts_with("CHAT: Skipping") || line.starts_with("CHAT: we are") ||
          line.starts_with("CHAT: dropped") || line.starts_with("CHAT: cannot") || line.starts_with("CHAT: Decrypted")) {
        picked.push_back(std::move(line));
      }
    }
    std::string out = "\nlast group lines:\n";
    for (std::size_t i = picked.size() > count ? picked.size() - count : 0; i < picked.size(); ++i) {
      out += "  " + picked[i] + "\n";
    }
    return out;
  }

  service_client::testing::TestCa ca{"group peers CA"};
  ::zemk::testing::FakeZemkService service;
  ::zemk::testing::FakeRelay relay{service};
  service_client::testing::HttpsFront front{service, ca.issue({"IP:127.0.0.1"}),
                                            service_client::testing::HttpsFront::Mode::serve, relay.pipe_endpoint()};
  std::vector<HeardFrame> heard;
  // The seed byte of A's identity (a fixture may sort A's party elsewhere).
  std::uint8_t a_identity = 0x61;
  // When set, says of each chat frame reaching a peer's drain whether it is lost on the way.
  std::function<bool(Peer&, const network::status::ChatMessage&)> drop;

 private:
  std::mutex threads_mu_;
  std::vector<std::thread> threads_;
};

}  // namespace qorvat::testing
