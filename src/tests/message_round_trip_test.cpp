// Two applications, each with its own vault, device key and the program's own
// network thread on 127.0.0.1, share one friendship. A's messages go through
// A's send gate, braid worker and chains write to B's network thread; B's chat
// arm posts them to B's braid worker, B's conversation holds each once, B
// acknowledges behind its own chains write, and A's acknowledgement arm marks
// A's rows delivered.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/eventually.hpp"
#include "platform_testing.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/types/lanes.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/messaging.hpp"
#include "yelb/memory_vault.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;
using types::Id32;

constexpr std::uint8_t kFriendship = 0x3D;

Id32 pub_of(const Id32& seed) { return primitives::Ed25519KeyPair::from_seed(seed).public_key(); }

struct Peer {
  std::uint8_t tag = 0;
  Id32 party{}, device{};
  yelb::MemoryVaultHandle h;
  std::unique_ptr<vimra::Window> window;
  vimra::host::HostCtx ctx;
  std::unique_ptr<ui::QorvatApp> app;
};

class MessageRoundTrip : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    start(a, 0x61);
    start(b, 0x62);
    befriend(a, b);
    befriend(b, a);
  }
  void TearDown() override {
    for (Peer* p : {&a, &b}) {
      if (p->app) {
        p->app->on_terminate();
        p->app->chains_writer.stop();
      }
      p->app.reset();
    }
    logging::clear_log();
    SandboxTest::TearDown();
  }

  // The program's start with its own network thread, then the identity and vault.
  void start(Peer& p, std::uint8_t tag) {
    p.tag = tag;
    const Id32 seed = filled(tag);
    const Id32 device_seed = filled(static_cast<std::uint8_t>(tag + 0x20));
    p.device = pub_of(device_seed);
    p.h = yelb::open_memory_vault(std::make_shared<yelb::MemoryStore>());
    ASSERT_TRUE(p.h.vault->set_identity(filled(static_cast<std::uint8_t>(tag + 0x40))));
    auto services = std::make_shared<services::Services>(p.h.vault, clock);
    services->install_device_keys(
        zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(device_seed)));
    services->cache_store_for_identity(p.h.vault, filled(tag));
    services->set_current_identity(filled(tag));
    p.app = make_test_app(std::move(services));
    p.app->session_file.open = [] { return std::optional<ui::SessionRoots>(); };
    p.app->network_starter = nullptr;  // the program's own network thread
    p.window = loop.make_window({});
    p.ctx.window = p.window.get();
    p.ctx.viewport = vimra::host::Viewport::of(64, 48, 1.0f);
    p.app->init(p.ctx);
    ASSERT_NE(p.app->peer_port, 0);
    ASSERT_TRUE(p.app->network_requests);
    p.app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(seed));
    p.party = *types::party_id(p.app->identity, false);
    p.app->storage = p.h.vault;
  }

  // `p` knows `peer` as a friend whose chain is woven: one era key, a lane for each.
  void befriend(Peer& p, const Peer& peer) {
    types::Contact c;
    c.id = filled(static_cast<std::uint8_t>(peer.tag + 0x10));
    c.identity_key = peer.party;
    c.identity_hash = filled(static_cast<std::uint8_t>(peer.tag + 0x30));
    c.pubkey = peer.device;
    c.ip = network::SocketAddr::v4({127, 0, 0, 1}, peer.app->peer_port);
    c.clutch_state = types::ClutchState::Complete;
    c.friendship_id = filled(kFriendship);
    c.chain_woven = true;
    c.weave_probe.heard = c.weave_probe.receive_proven = c.weave_probe.probe_sent = true;
    p.app->contacts.push_back(c);
    auto chains = types::make_friendship_chains(filled(kFriendship), {p.party, peer.party}, {}, {}, {}, {}, {});
    chains.lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(0x51)));
    chains.era_index = 1;
    ASSERT_TRUE(types::open_lane(chains, lane_of(a), types::kCurrentEra));
    ASSERT_TRUE(types::open_lane(chains, lane_of(b), types::kCurrentEra));
    chains.our_label = lane_of(p);
    chains.token = *ui::contact_token(*p.app, c);  // the conversation's token, as the send gate names it
    p.app->friendships.emplace_back(filled(kFriendship), std::move(chains));
    p.app->services->device_tables().known_devices->replace({peer.device});
  }
  static Id32 lane_of(const Peer& p) { return filled(static_cast<std::uint8_t>(p.tag + 0x05)); }

  conversation::Conversation& conversation_of(Peer& p) {
    auto* c = ui::materialize_conversation(*p.app, 0);
    EXPECT_NE(c, nullptr);
    return *c;
  }

  // A's user writes: the row is stored first, then handed to the send gate.
  void write(std::int64_t stamp, std::string text) {
    conversation::MessageRow row;
    row.content = text;
    row.timestamp = stamp;
    row.is_outgoing = true;
    row.notified = true;
    conversation_of(a).rows.push_back(row);
    ui::send_chat_message(*a.app, 0, ui::ChatMessage{.body = std::move(text), .timestamp = stamp});
  }

  bool tick_both_until(const std::function<bool()>& done) {
    return base::testing::eventually([&] {
      a.app->tick(a.ctx);
      b.app->tick(b.ctx);
      return done();
    });
  }

  std::size_t delivered_on_a() {
    const auto& rows = conversation_of(a).rows;
    return static_cast<std::size_t>(std::ranges::count_if(rows, [](const auto& r) { return r.delivered; }));
  }

  base::ManualClock clock;
  vimra::FakeEventLoop loop;
  Peer a, b;
};

TEST_F(MessageRoundTrip, AsMessagesReachBsConversationOnceEachAndTheirAcknowledgementsMarkThemDelivered) {
  const std::int64_t base = ui::message_stamp();
  std::vector<std::string> texts;
  for (int i = 0; i < 12; ++i) {
    texts.push_back("note " + std::to_string(i));
    write(base + 1000 * i, texts.back());
  }

  ASSERT_TRUE(tick_both_until([&] { return delivered_on_a() == texts.size(); }))
      << "delivered " << delivered_on_a() << " of " << texts.size() << "; B holds "
      << conversation_of(b).rows.size();

  std::vector<std::string> received;
  for (const auto& r : conversation_of(b).rows) {
    EXPECT_FALSE(r.is_outgoing);
    received.push_back(r.content);
  }
  EXPECT_EQ(received, texts);
  EXPECT_TRUE(a.app->friendships[0].second.pending_rows.empty());
  EXPECT_EQ(*types::position_of(b.app->friendships[0].second, lane_of(a)),
            *types::position_of(a.app->friendships[0].second, lane_of(a)));
}

}  // namespace
}  // namespace qorvat::testing
