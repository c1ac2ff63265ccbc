#pragma once
// Applications started the program's way, each with its own memory vault,
// device key and its own network thread on 127.0.0.1, on one manual clock.
// A test starts the peers it needs and introduces them: as friends sharing a
// woven friendship (its chains as a completed ceremony leaves them, under
// their own token), or as sibling devices of one identity. A peer restarts
// over the store it keeps, as the program's next start would find it.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "base/testing/eventually.hpp"
#include "isolated_network.hpp"
#include "platform_testing.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/types/lanes.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/network_events/handlers/ceremony_arms.hpp"
#include "yelb/memory_vault.hpp"
#include "yelb/named_lists.hpp"
#include "qorvat/app/lifecycle/resume.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {

inline constexpr std::uint8_t kPeerFriendship = 0x3D;

// Stands between a sender of the application and the network thread: every
// value is recorded, then passed on.
template <class T>
struct Relay {
  std::mutex mu;
  std::vector<T> seen;
  std::optional<base::Sender<T>> onward;
  std::optional<base::Receiver<T>> rx;
  // When set, what it says of each value as the value passes, kept in `marks`.
  std::function<bool(const T&)> mark;
  std::vector<bool> marks;

  // The sender the application is given in place of `to`.
  static base::Sender<T> between(const std::shared_ptr<Relay>& relay, base::Sender<T> to) {
    relay->onward.emplace(std::move(to));
    auto [tx, rx] = base::channel<T>([weak = std::weak_ptr<Relay>(relay)] {
      if (auto r = weak.lock()) r->take();
    });
    std::lock_guard lock(relay->mu);
    relay->rx.emplace(std::move(rx));
    return std::move(tx);
  }
  // Passes on what waits; once the application's sender is gone, the close
  // too (the network thread's loop ends only when its senders go).
  void take() {
    std::lock_guard lock(mu);
    if (!rx || !onward) return;
    for (;;) {
      auto v = rx->try_recv();
      if (!v) {
        if (v.error() == base::RecvError::closed) onward.reset();
        return;
      }
      if (mark) marks.push_back(mark(*v));
      seen.push_back(*v);
      (void)onward->send(std::move(*v));
    }
  }
  std::vector<T> values() {
    std::lock_guard lock(mu);
    return seen;
  }
  std::vector<bool> marked() {
    std::lock_guard lock(mu);
    return marks;
  }
};

struct Peer {
  std::uint8_t tag = 0;
  std::uint8_t identity = 0;  // the seed byte of the peer's identity
  types::Id32 party{}, device{};
  std::shared_ptr<yelb::MemoryStore> store = std::make_shared<yelb::MemoryStore>();
  yelb::MemoryVaultHandle h;
  std::unique_ptr<vimra::Window> window;
  vimra::host::HostCtx ctx;
  std::unique_ptr<ui::QorvatApp> app;
};

class PeerAppsTest : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
  }
  void TearDown() override {
    for (Peer* p : peers_) stop(*p);
    logging::clear_log();
    SandboxTest::TearDown();
  }

  static types::Id32 pub_of(const types::Id32& seed) {
    return primitives::Ed25519KeyPair::from_seed(seed).public_key();
  }
  static types::Id32 lane_of(const Peer& p) { return base::testing::filled(static_cast<std::uint8_t>(p.tag + 0x05)); }

  // What a test adds to each start of a peer (its screen, recorders in its senders).
  virtual void started(Peer&) {}
  // What a test changes before the program's init runs (its network starter).
  virtual void starting(Peer&) {}
  // The id of the friendship `p` keeps with `peer`: one id for every pair
  // unless a test keeps several friendships on one peer.
  virtual types::Id32 friendship_with(const Peer&, const Peer&) const { return base::testing::filled(kPeerFriendship); }

  // The program's start with its own network thread, then the identity (of
  // seed `identity`, the peer's own tag by default) and the vault.
  void start(Peer& p, std::uint8_t tag, std::optional<std::uint8_t> identity = std::nullopt) {
    using base::testing::filled;
    if (std::ranges::find(peers_, &p) == peers_.end()) peers_.push_back(&p);
    known_[&p].clear();
    p.tag = tag;
    p.identity = identity.value_or(tag);
    const types::Id32 seed = filled(p.identity);
    const types::Id32 device_seed = filled(static_cast<std::uint8_t>(tag + 0x20));
    p.device = pub_of(device_seed);
    p.h = yelb::open_memory_vault(p.store);
    ASSERT_TRUE(p.h.vault->set_identity(filled(static_cast<std::uint8_t>(tag + 0x40))));
    auto services = std::make_shared<services::Services>(p.h.vault, clock);
    services->install_device_keys(
        zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(device_seed)));
    services->cache_store_for_identity(p.h.vault, filled(tag));
    services->set_current_identity(filled(tag));
    p.app = make_test_app(std::move(services));
    p.app->session_file.open = [] { return std::optional<ui::SessionRoots>(); };
    p.app->network_starter = isolated_network_starter();  // the program's own network thread
    starting(p);
    p.window = loop.make_window({});
    p.ctx.window = p.window.get();
    p.ctx.viewport = vimra::host::Viewport::of(64, 48, 1.0f);
    p.app->init(p.ctx);
    ASSERT_NE(p.app->peer_port, 0);
    ASSERT_TRUE(p.app->network_requests);
    p.app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(seed));
    p.party = *types::party_id(p.app->identity, false);
    p.app->storage = p.h.vault;
    started(p);
  }

  static void stop(Peer& p) {
    if (p.app) {
      p.app->on_terminate();
      p.app->chains_writer.stop();
    }
    p.app.reset();
  }

  // The next start of the program over `p`'s store, knowing nobody yet; the
  // other peers learn its new port.
  void restart(Peer& p) {
    stop(p);
    p.h = {};
    start(p, p.tag, p.identity);
    for (Peer* other : peers_) {
      if (other == &p || !other->app) continue;
      for (types::Contact& c : other->app->contacts) {
        if (c.pubkey == p.device) c.ip = network::SocketAddr::v4({127, 0, 0, 1}, p.app->peer_port);
      }
    }
  }

  // `p` closed through its quit path and started again on its folder, then
  // resumed from its vault as the program's start restores a session;
  // `while_closed` runs in between.
  void restart_resumed(Peer& p, const std::function<void()>& while_closed = {}) {
    using base::testing::filled;
    stop(p);
    p.h = {};
    if (while_closed) while_closed();
    restart(p);
    ui::SessionRoots roots;
    roots.parts[ui::kIdentitySeedPart] = base::Secret<32>(filled(p.identity));
    roots.parts[ui::kIdentityBindingPart] = base::Secret<32>(filled(static_cast<std::uint8_t>(p.tag + 0x40)));
    roots.parts[ui::kHandleHashPart] = base::Secret<32>(filled(static_cast<std::uint8_t>(p.tag + 0x50)));
    p.app->live_session = roots;
    resume(*p.app, roots, p.h.vault, clock.monotonic_now());
  }

  // `p` knows `peer` as a friend whose chain is woven: one era key, a lane for
  // each of `p`'s and `writer`'s; `p`'s own lane is `own`'s.
  void befriend(Peer& p, const Peer& peer, const Peer& own, const Peer& writer) {
    know(p, peer);
    add_chains(p, peer, own, writer);
  }
  void befriend(Peer& p, const Peer& peer) { befriend(p, peer, p, peer); }
  // Starts `x` and `y` (tags 0x61, 0x62) as each other's friends.
  void start_friends(Peer& x, Peer& y) {
    start(x, 0x61);
    start(y, 0x62);
    befriend(x, y);
    befriend(y, x);
  }

  // Who `peer` is and where it listens, as a contact of another peer.
  static types::Contact contact_of(const Peer& peer) {
    using base::testing::filled;
    types::Contact c;
    c.id = filled(static_cast<std::uint8_t>(peer.tag + 0x10));
    c.identity_key = peer.party;
    c.identity_hash = filled(static_cast<std::uint8_t>(peer.tag + 0x30));
    c.pubkey = peer.device;
    c.ip = network::SocketAddr::v4({127, 0, 0, 1}, peer.app->peer_port);
    return c;
  }

  // The friend contact alone; while its ceremony runs (`complete` false) there are no chains.
  void know(Peer& p, const Peer& peer, bool complete = true) {
    types::Contact c = contact_of(peer);
    c.clutch_state = complete ? types::ClutchState::Complete : types::ClutchState::Pending;
    c.friendship_id = friendship_with(p, peer);
    c.chain_woven = true;
    c.weave_probe.heard = c.weave_probe.receive_proven = c.weave_probe.probe_sent = true;
    p.app->contacts.push_back(c);
    add_known_device(p, peer.device);
  }

  // `peer` as `p`'s user adds it: a contact with no round, no consent and no
  // chains yet, stored in `p`'s vault and listed, then the add's look for an
  // early knock. Its position in `p`'s contacts.
  std::size_t add_friend(Peer& p, const Peer& peer) {
    types::Contact c = contact_of(peer);
    c.clutch_state = types::ClutchState::Pending;
    c.consent = false;
    EXPECT_TRUE(storage::save_contact(c, *p.h.vault));
    p.app->contacts.push_back(c);
    std::vector<yelb::ContactListEntry> listed;
    for (const types::Contact& k : p.app->contacts) listed.push_back({k.identity_signature, k.identity_hash, k.identity_key});
    EXPECT_TRUE(yelb::save_contact_list(*p.h.vault, listed));
    add_known_device(p, peer.device);
    const std::size_t index = p.app->contacts.size() - 1;
    ui::consent_on_add(*p.app, index);
    return index;
  }

  // The friendship's chains with `peer` as a completed ceremony leaves them.
  void add_chains(Peer& p, const Peer& peer, const Peer& own, const Peer& writer) {
    using base::testing::filled;
    for (types::Contact& c : p.app->contacts) {
      if (!c.sibling && c.pubkey == peer.device) c.clutch_state = types::ClutchState::Complete;
    }
    const types::Id32 friendship = friendship_with(p, peer);
    auto chains = types::make_friendship_chains(friendship, {p.party, peer.party}, {}, {}, {}, {}, {});
    chains.lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(0x51)));
    chains.era_index = 1;
    const Peer& first = own.tag < writer.tag ? own : writer;
    const Peer& second = own.tag < writer.tag ? writer : own;
    ASSERT_TRUE(types::open_lane(chains, lane_of(first), types::kCurrentEra));
    ASSERT_TRUE(types::open_lane(chains, lane_of(second), types::kCurrentEra));
    chains.our_label = lane_of(own);
    p.app->friendships.emplace_back(friendship, std::move(chains));
  }
  void add_chains(Peer& p, const Peer& peer) { add_chains(p, peer, p, peer); }

  // `p` knows `sibling` as another device of its own identity.
  void add_sibling(Peer& p, const Peer& sibling) {
    using base::testing::filled;
    types::Contact c;
    c.id = filled(static_cast<std::uint8_t>(sibling.tag + 0x10));
    c.identity_key = types::sibling_party_id(sibling.device);
    c.identity_hash = filled(static_cast<std::uint8_t>(sibling.tag + 0x30));
    c.pubkey = sibling.device;
    c.sibling = true;
    c.online = true;
    c.ip = network::SocketAddr::v4({127, 0, 0, 1}, sibling.app->peer_port);
    c.clutch_state = types::ClutchState::Complete;
    p.app->contacts.push_back(c);
    add_known_device(p, sibling.device);
  }

  // `p`'s conversation with its first contact.
  static conversation::Conversation& conversation_of(Peer& p) {
    auto* c = ui::materialize_conversation(*p.app, 0);
    EXPECT_NE(c, nullptr);
    return *c;
  }

  // `p`'s user writes to its first contact: the row is stored first, then handed to the send gate.
  static void write(Peer& p, std::int64_t stamp, std::string text) {
    conversation::MessageRow row;
    row.content = text;
    row.timestamp = stamp;
    row.is_outgoing = true;
    row.notified = true;
    conversation_of(p).rows.push_back(row);
    ui::send_chat_message(*p.app, 0, ui::ChatMessage{.body = std::move(text), .timestamp = stamp});
  }
  static std::size_t rows_with(Peer& p, std::string_view text) {
    const auto& rows = conversation_of(p).rows;
    return static_cast<std::size_t>(std::ranges::count_if(rows, [&](const auto& r) { return r.content == text; }));
  }
  static bool delivered(Peer& p, std::int64_t stamp) {
    for (const auto& r : conversation_of(p).rows) {
      if (r.timestamp == stamp) return r.is_outgoing && r.delivered;
    }
    return false;
  }

  bool tick_until(std::initializer_list<Peer*> ticked, const std::function<bool()>& done) {
    return base::testing::eventually([&] {
      for (Peer* p : ticked) p->app->tick(p->ctx);
      return done();
    });
  }

  // `p`'s network thread takes `device`'s signed frames and announcements.
  void add_known_device(Peer& p, const types::Id32& device) {
    known_[&p].push_back(device);
    p.app->services->device_tables().known_devices->replace(known_[&p]);
  }

  base::ManualClock clock;
  vimra::FakeEventLoop loop;

 private:
  std::vector<Peer*> peers_;
  std::map<Peer*, std::vector<types::Id32>> known_;
};

}  // namespace qorvat::testing
