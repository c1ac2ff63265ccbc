// Two devices finish one round through the program: each starts over its own
// vault, where the round's state was stored; the start-up reloads the round and
// starts the completion thread, the pump adopts the result, and each device's
// completion frame leaves only behind its chains write. Both end with one
// friendship: equal proofs, keys and pair secret entry. No byte window of a
// secret either side held or derived reaches the log.

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "platform_testing.hpp"
#include "secret_windows.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/crypto/clutch/completion.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/ceremony_adoption.hpp"
#include "qorvat/app/ceremony/ceremony_completion.hpp"
#include "qorvat/app/ceremony/round_store.hpp"
#include "yelb/memory_vault.hpp"
#include "yelb/named_lists.hpp"
#include "qorvat/app/lifecycle/resume.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;
using types::Id32;

// Brings up two apps in one process, each on its own memory vault, and compares what they make of
// one shared round. store_peer writes the state from before the restart, start resumes the session
// and so sets the completion running, and after the wake event a single tick adopts the result.
// The completion frames are read from captured network channels, not delivered to the other side.
// Finally the secrets are derived again and searched for in the log. secrets_of builds its
// material from one tag byte, so both vaults can hold matching secrets without any exchange.
types::ClutchSecrets secrets_of(std::uint8_t v) {
  types::ClutchSecrets s;
  s.x25519 = base::Secret<32>(filled(v));
  for (std::size_t i = 0; i < s.secrets.size(); ++i) {
    // The entries differ in length as well as content: 24, 33, 42 bytes and so on.
    s.secrets[i].resize(24 + 9 * i);
    // The cast wraps modulo 256. For tag 0x61 the first entry starts at 97 * 7 = 679, which
    // becomes 167, and counts up by one per byte.
    for (std::size_t k = 0; k < s.secrets[i].size(); ++k) s.secrets[i][k] = static_cast<std::uint8_t>(v * 7 + i * 31 + k);
  }
  return s;
}

Id32 pub_of(const Id32& seed) { return primitives::Ed25519KeyPair::from_seed(seed).public_key(); }

// Everything one device owns. Members are destroyed in reverse order, so the app, declared last,
// goes before the window, proxy and vault it was given.
struct Side {
  std::uint8_t tag = 0;
  Id32 seed{}, device_seed{};
  Id32 party{}, device{};
  std::shared_ptr<yelb::MemoryStore> store = std::make_shared<yelb::MemoryStore>();
  yelb::MemoryVaultHandle h;
  ui::SessionRoots roots;
  std::unique_ptr<vimra::Window> window;
  vimra::host::HostCtx ctx;
  std::shared_ptr<RecordingProxy> proxy = std::make_shared<RecordingProxy>();
  // Shared with the network_starter callback, which fills it when the app starts its network. It
  // is empty until then, so frames can be read only after start().
  std::shared_ptr<std::optional<network::status::NetworkRequestReceivers>> net =
      std::make_shared<std::optional<network::status::NetworkRequestReceivers>>();
  std::unique_ptr<ui::QorvatApp> app;
};

class CeremonyRun : public TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    // Drops the base fixture's app, leaving the apps of the two sides.
    app.reset();
    make_side(a, 0x61);
    make_side(b, 0x62);
  }
  void TearDown() override {
    for (Side* s : {&a, &b}) {
      // The writer is stopped while its app still exists, and both apps are gone before the base
      // fixture, whose loop and clock they use, is torn down. The check covers a test that failed
      // before start().
      if (s->app) s->app->chains_writer.stop();
      s->app.reset();
    }
    TickTest::TearDown();
  }

  void make_side(Side& s, std::uint8_t tag) {
    s.tag = tag;
    s.seed = filled(tag);
    // The offsets keep the fill bytes apart: tags 0x61 and 0x62 give device seeds 0x81 and 0x82,
    // and further roots 0xA1, 0xB1 and 0xA2, 0xB2.
    s.device_seed = filled(static_cast<std::uint8_t>(tag + 0x20));
    s.party = pub_of(s.seed);
    s.device = pub_of(s.device_seed);
    s.roots.parts[0] = base::Secret<32>(s.seed);
    s.roots.parts[1] = base::Secret<32>(filled(static_cast<std::uint8_t>(tag + 0x40)));
    s.roots.parts[2] = base::Secret<32>(filled(static_cast<std::uint8_t>(tag + 0x50)));
    s.h = yelb::open_memory_vault(s.store);
    // The same roots are handed to resume later, so the session that starts matches the identity
    // this vault was given.
    ASSERT_TRUE(s.h.vault->set_identity(s.roots.parts[1].span()));
  }

  // The peer as `s` stored it before the restart: its round holds both
  // offers and both parties' secrets, no eggs yet. `peer_ip`: none for a
  // friend reached only through the relay.
  void store_peer(Side& s, const Side& peer, std::optional<network::SocketAddr> peer_ip) {
    types::Contact c;
    c.id = filled(static_cast<std::uint8_t>(peer.tag + 0x10));
    c.identity_key = peer.party;
    c.identity_hash = filled(static_cast<std::uint8_t>(peer.tag + 0x30));
    c.pubkey = peer.device;
    c.ip = peer_ip;
    c.round.ceremony_id = kRound;
    c.round.keypairs.emplace();
    c.round.round_opened_at = 1;
    types::ClutchSlot mine{.party = s.party};
    mine.offer.emplace();
    // Each party's secrets must be the same on both devices. Device a stores set 0x61 as its own
    // encapsulation and 0x62 as the peer's decapsulation; device b stores the same two sets with
    // the roles swapped.
    mine.encap_secrets = secrets_of(s.tag);
    types::ClutchSlot theirs{.party = peer.party};
    theirs.offer.emplace();
    theirs.offer->keys[types::pair_slot(types::ClutchAlgorithm::hqc256)] = base::Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9};
    theirs.offer_device = peer.device;
    theirs.decap_secrets = secrets_of(peer.tag);
    // Puts the lower party first on both devices, whichever side is storing. Both lines test the
    // same condition, so each slot is moved exactly once.
    c.round.slots.push_back(s.party < peer.party ? std::move(mine) : std::move(theirs));
    c.round.slots.push_back(s.party < peer.party ? std::move(theirs) : std::move(mine));
    ASSERT_TRUE(storage::save_contact(c, *s.h.vault));
    ASSERT_TRUE(yelb::save_contact_list(*s.h.vault, {{c.identity_signature, c.identity_hash, c.identity_key}}));
    // The round is stored by its own call, besides the contact row and the list that names it.
    ui::store_round(c, *s.h.vault);
  }

  // The program's start on the side's vault: init, then the resume of its session.
  void start(Side& s) {
    auto services = std::make_shared<services::Services>(s.h.vault, clock);
    // Must come from the seed whose public key the peer stored as this contact's device key, or
    // the two sides would complete over different device pairs.
    services->install_device_keys(
        zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(s.device_seed)));
    services->cache_store_for_identity(s.h.vault, filled(s.tag));
    services->set_current_identity(filled(s.tag));
    s.app = make_test_app(std::move(services));
    s.app->set_event_proxy(s.proxy);
    // Gives the app working senders and keeps the receiving ends for the test. The pointer is
    // captured by value and the returned thread is empty, so no network code runs.
    s.app->network_starter = [net = s.net](network::status::NetworkStart, base::UniqueFd) {
      auto [senders, receivers] = network::status::network_request_channels();
      auto [events, events_rx] = network::status::status_channel();
      net->emplace(std::move(receivers));
      return network::status::NetworkThread{std::move(senders), std::move(events_rx), std::thread()};
    };
    s.window = loop.make_window({});
    s.ctx.window = s.window.get();
    s.ctx.viewport = vimra::host::Viewport::of(64, 48, 1.0f);
    s.app->init(s.ctx);
    s.app->live_session = s.roots;
    // By the time this returns the completion must already be running; the test checks that before
    // any tick.
    resume(*s.app, s.roots, s.h.vault, clock.monotonic_now());
  }

  network::status::ClutchCompleteRequest completion_frame(Side& s) {
    // The frame waits for the chains write, hence the long limit. On a timeout the failure is
    // recorded and an empty request returned, so the later comparisons fail without reading a
    // missing value.
    auto got = (*s.net)->ceremonies.completions.recv_until(std::chrono::steady_clock::now() + std::chrono::seconds(120));
    EXPECT_TRUE(got);
    return got ? std::move(*got) : network::status::ClutchCompleteRequest{};
  }

  // Both vaults must store the same round id, since the two devices complete one round.
  static constexpr std::array<std::uint8_t, 32> kRound = [] {
    std::array<std::uint8_t, 32> r{};
    r.fill(0xCE);
    return r;
  }();
  Side a, b;
};

TEST_F(CeremonyRun, BothDevicesCompleteOneFriendshipFromTheirStartAndNoSecretIsLogged) {
  // Device a has no address for b while b has one for a, so the frames below cover both kinds of
  // destination.
  store_peer(a, b, std::nullopt);
  store_peer(b, a, network::SocketAddr::v4({127, 0, 0, 1}, 40001));
  start(a);
  start(b);
  for (Side* s : {&a, &b}) {
    ASSERT_EQ(s->app->contacts.size(), 1u);
    ASSERT_TRUE(s->app->contacts[0].round.completion_running) << "the start-up went on with the stored round";
  }
  // The completion threads finish in their own time. Ticking before the wake could find no result
  // to adopt.
  a.proxy->wait_for_event(ui::kCompletionWake, 1);
  b.proxy->wait_for_event(ui::kCompletionWake, 1);
  for (Side* s : {&a, &b}) {
    s->app->tick(s->ctx);
    const types::Contact& c = s->app->contacts[0];
    EXPECT_FALSE(c.round.completion_running);
    EXPECT_TRUE(c.round.eggs_produced);
    // Not Complete yet: each side has its own proof, but the peer's frame has not reached it.
    EXPECT_EQ(c.clutch_state, types::ClutchState::AwaitingProof);
    ASSERT_TRUE(c.friendship_id);
  }
  const types::Contact& ca = a.app->contacts[0];
  const types::Contact& cb = b.app->contacts[0];
  EXPECT_EQ(ca.round.our_proof, cb.round.our_proof);
  EXPECT_EQ(ca.friendship_id, cb.friendship_id);
  ASSERT_EQ(a.app->friendships.size(), 1u);
  ASSERT_EQ(b.app->friendships.size(), 1u);
  const types::FriendshipChains& fa = a.app->friendships[0].second;
  const types::FriendshipChains& fb = b.app->friendships[0].second;
  ASSERT_TRUE(fa.lane_root && fb.lane_root && fa.history_key && fb.history_key);
  EXPECT_EQ(*fa.lane_root, *fb.lane_root);
  EXPECT_EQ(*fa.history_key, *fb.history_key);
  EXPECT_EQ(fa.era_lineage, fb.era_lineage);
  EXPECT_EQ(fa.token, fb.token);

  // One address computed from both device keys is looked up in each vault, so the entries must
  // agree on place as well as content.
  const Id32 pair_address = ui::fanout_pair_address(a.device, b.device);
  auto pair_a = a.h.vault->get(storage::entry_key("fanout_pair", pair_address));
  auto pair_b = b.h.vault->get(storage::entry_key("fanout_pair", pair_address));
  // Two layers are checked before the double dereference: the read succeeded, and the entry
  // exists.
  ASSERT_TRUE(pair_a && *pair_a && pair_b && *pair_b);
  EXPECT_EQ(**pair_a, **pair_b);

  const auto frame_a = completion_frame(a);
  const auto frame_b = completion_frame(b);
  EXPECT_EQ(frame_a.eggs_proof, ca.round.our_proof);
  EXPECT_EQ(frame_b.eggs_proof, cb.round.our_proof);
  EXPECT_EQ(frame_a.tok, fa.token);
  EXPECT_EQ(frame_a.addr, network::SocketAddr{}) << "a friend reached only through the relay: 0.0.0.0:0";
  EXPECT_EQ(frame_b.addr, network::SocketAddr::v4({127, 0, 0, 1}, 40001));

  // What either side held or derived, against every line of the log.
  SecretWindows secrets;
  for (const Side* s : {&a, &b}) {
    secrets.add(s->seed);
    secrets.add(s->device_seed);
    const types::ClutchSecrets kem = secrets_of(s->tag);
    secrets.add(kem.x25519.span());
    for (const auto& k : kem.secrets) secrets.add(k);
  }
  secrets.add(**pair_a);
  secrets.add(fa.lane_root->span());
  secrets.add(fa.history_key->span());
  // The exchange gives the same secret from either end, so computing it from a's seed and b's
  // public key covers both devices.
  auto dh = types::friendship_dh(a.seed, b.party);
  ASSERT_TRUE(dh);
  secrets.add(dh->span());
  crypto::clutch::CompletionInputs in;
  in.our_device = a.device;
  in.their_device = b.device;
  in.our_party = a.party;
  in.their_identity = b.party;
  in.friendship_dh = *dh;
  const bool a_low = a.party < b.party;
  // Ordered by party, lower first, like the stored slots. The order has to follow the party keys,
  // not the tags, because public keys need not sort as their seeds do.
  in.material = {secrets_of(a_low ? a.tag : b.tag), secrets_of(a_low ? b.tag : a.tag)};
  const types::ClutchEggs eggs = crypto::clutch::completion_eggs(in);
  // Without this match the scan below could search for bytes that neither side used, and pass for
  // nothing.
  ASSERT_EQ(crypto::clutch::eggs_proof(eggs), ca.round.our_proof) << "the secrets below are the ones the run used";
  const base::SecretBytes friendship = crypto::clutch::derive_friendship_secret(eggs);
  secrets.add(base::ByteView(friendship.data(), friendship.size()));
  secrets.seal();

  // Lines still buffered would be missing from the read that follows.
  logging::flush_log();
  const auto lines = logging::read_log_texts();
  // An empty log would let the loop below pass without checking anything.
  EXPECT_GT(lines.size(), 10u);
  for (const std::string& line : lines) EXPECT_FALSE(secrets.leaks(line)) << line;
}

}  // namespace
}  // namespace qorvat::testing
