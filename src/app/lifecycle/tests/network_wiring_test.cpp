// The program's own network start-up with its real network thread on
// 127.0.0.1: what a peer sends to the bound port reaches the event channel the
// UI thread drains, through the receivers the start-up wires.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include "base/testing/bytes.hpp"
#include "../../../network/wire/tests/wire_fixture.hpp"
#include "app_testing.hpp"
#include "base/testing/eventually.hpp"
#include "qorvat/network/status/lan_beacons.hpp"
#include "qorvat/app/lifecycle/network_startup.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "group_roster_testing.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

namespace wt = network::wire::testing;
namespace status = network::status;
using namespace std::chrono_literals;

constexpr auto kBound = 20s;

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

class NetworkWiring : public testing::NetworkAppTest {
 protected:
  void SetUp() override {
    NetworkAppTest::SetUp();
    app->network_starter = nullptr;  // the program's own network thread
  }
  // The next event of kind T; events of other kinds are passed over.
  template <class T>
  std::optional<T> next_of() {
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (true) {
      auto e = app->network_events->recv_until(until);
      if (!e) return std::nullopt;
      if (auto* got = std::get_if<T>(&*e)) return *got;
    }
  }

  // Writes `doc` over one TCP connection to the program's port, connecting
  // again while the network thread has not yet bound its listener.
  void write_tcp(const base::Bytes& doc) {
    base::UniqueFd fd;
    const sockaddr_in to = loopback(app->peer_port);
    ASSERT_TRUE(base::testing::eventually([&] {
      fd = base::UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
      return ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    }));
    ASSERT_EQ(::write(fd.get(), doc.data(), doc.size()), static_cast<ssize_t>(doc.size()));
  }

  void send_udp(const base::Bytes& datagram) {
    base::UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const sockaddr_in to = loopback(app->peer_port);
    ASSERT_EQ(::sendto(fd.get(), datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(datagram.size()));
  }

  network::Key32 own_key() const { return app->services->device_keys()->ed25519_public_key(); }

};

TEST_F(NetworkWiring, AContactsCeremonyFrameOverTcpIsPostedOnce) {
  app->services->device_tables().known_devices->replace({wt::sender_key().public_key()});
  app->init(ctx);
  ASSERT_TRUE(app->network_events);

  write_tcp(wt::clutch_complete_doc(wt::sender_key(), wt::tok(1), wt::hash(qxd::Kind::hg, 2), wt::filled(3)));
  auto first = next_of<status::ClutchCompleteReceived>();
  ASSERT_TRUE(first) << "the frame never reached the event channel";
  EXPECT_EQ(first->tok, wt::filled(1));
  EXPECT_EQ(first->signer, wt::sender_key().public_key());

  // A second frame: the next event of its kind is that frame, not the first again.
  write_tcp(wt::clutch_complete_doc(wt::sender_key(), wt::tok(4), wt::hash(qxd::Kind::hg, 2), wt::filled(3)));
  auto second = next_of<status::ClutchCompleteReceived>();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->tok, wt::filled(4));
}

TEST_F(NetworkWiring, OurOwnBeaconIsRecognisedAndAZeroKeyChangesNothing) {
  app->init(ctx);
  ASSERT_TRUE(app->network_events);
  base::ManualClock stamp;
  const network::Key32 other = wt::other_key().public_key();
  send_udp(status::build_lan_beacon(wt::filled(0x11), 4383, own_key(), stamp));
  send_udp(status::build_lan_beacon(wt::filled(0x12), 4383, network::Key32{}, stamp));
  // Datagrams on one socket are read in order: the peer's beacon comes last.
  send_udp(status::build_lan_beacon(wt::filled(0x13), 4383, other, stamp));
  auto heard = next_of<status::LanPeerDiscovered>();
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->device_key, other) << "our own or the zero-key beacon was taken for a peer's";
  EXPECT_EQ(heard->provenance, wt::filled(0x13));
}

TEST_F(NetworkWiring, AFoldedGroupMembersChatFrameIsAdmittedForItsGroupsTokenAlone) {
  const network::Key32 peer = wt::sender_key().public_key();
  const types::Id32 group = wt::filled(0x6A), member = wt::filled(0x77);
  app->folded_peers.push_back(FoldedPeer{{peer}, member, wt::filled(0x78), 1});
  app->molecules.push_back(testing::standing_roster(group, wt::filled(0xF0), std::vector<types::Id32>{member}));
  app->init(ctx);
  ASSERT_TRUE(app->network_events);
  rebuild_sibling_device_table(*app);

  const std::int64_t now = qxd::OrvenTime::now();
  send_udp(wt::signed_chat_frame(wt::sender_key(), wt::filled(0x33), now, {1}));  // another group's token
  send_udp(wt::signed_chat_frame(wt::sender_key(), types::molecule_token_key(group), now, {2}));
  auto chat = next_of<status::ChatMessage>();
  ASSERT_TRUE(chat) << "the member's frame never reached the event channel";
  EXPECT_EQ(chat->tok, types::molecule_token_key(group));
  EXPECT_EQ(chat->data, (base::Bytes{2}));
}

}  // namespace
}  // namespace qorvat::ui
