// Pinging one contact at once: where, with which lists, and to which of its
// devices; never our own identity, nothing without an address or a device key.

#include <gtest/gtest.h>

#include <functional>

#include "network_tick_fixture.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/reach/contact_pings.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui::sync {
namespace {

using network::SocketAddr;
using network::status::PingRequest;

const SocketAddr kIp = SocketAddr::v4({203, 0, 113, 5}, 4383);
const SocketAddr kLan = SocketAddr::v4({192, 168, 1, 20}, 4383);

class PingNow : public NetworkTick {
 protected:
  types::Contact& with_lan(std::uint8_t tag) {
    types::Contact& c = add_friend(tag, kIp);
    c.lan_ip = network::Ipv4Octets{192, 168, 1, 20};
    c.lan_port = 4383;
    return c;
  }
};

TEST_F(PingNow, TheLanAddressComesBeforeIpWhichTravelsInTheRankedList) {
  types::Contact& c = with_lan(1);
  ping_contact_now(*app, 0);
  EXPECT_EQ(pings(), (std::vector<PingRequest>{{{kLan, kIp}, {*c.pubkey}, kLan, *c.pubkey, false}}));
  EXPECT_FALSE(app->contacts[0].last_ping_at) << "the timers stay";
  EXPECT_EQ(app->contacts[0].ping_backoff, 0);
}

TEST_F(PingNow, AValidatedPathIsTheOnlyCandidateAndCarriesNoRelayOutsideAForeignLan) {
  types::Contact& c = add_friend(1, kIp);
  const SocketAddr path = SocketAddr::v4({198, 51, 100, 2}, 4000);
  c.validated_path = types::ValidatedPath{path, clock.monotonic_now()};
  ping_contact_now(*app, 0);
  EXPECT_EQ(pings(), (std::vector<PingRequest>{{{path}, {}, kIp, *c.pubkey, false}}));
}

TEST_F(PingNow, OtherDevicesNotRefusedArePingedEachWithItsOwnKey) {
  types::Contact& c = add_friend(1, kIp);
  const SocketAddr pub_only = SocketAddr::v4({198, 51, 100, 7}, 3546);
  const SocketAddr both_lan = SocketAddr::v4({10, 0, 0, 8}, 4383);
  const SocketAddr both_pub = SocketAddr::v4({198, 51, 100, 8}, 4383);
  c.devices = {types::ContactDevice{kIp, std::nullopt, *c.pubkey},                  // the contact's own key
               types::ContactDevice{pub_only, std::nullopt, Key32{0x71}},           // public only
               types::ContactDevice{both_pub, both_lan, Key32{0x72}},               // LAN first
               types::ContactDevice{SocketAddr::v4({198, 51, 100, 9}, 1), std::nullopt, Key32{0x73}},  // refused
               types::ContactDevice{std::nullopt, std::nullopt, Key32{0x74}}};      // no address
  c.refused_devices = {Key32{0x73}};
  ping_contact_now(*app, 0);
  const std::vector<PingRequest> sent = pings();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].addr, kIp);
  EXPECT_EQ(sent[1], (PingRequest{{pub_only}, {Key32{0x71}}, pub_only, Key32{0x71}, false}));
  EXPECT_EQ(sent[2], (PingRequest{{both_lan, both_pub}, {Key32{0x72}}, both_lan, Key32{0x72}, false}));
}

TEST_F(PingNow, NothingGoesForOurselvesWithoutAddressOrDeviceKeyOrPastTheEnd) {
  struct Case {
    const char* name;
    std::function<void(types::Contact&)> change;
  };
  const std::vector<Case> cases = {
      {"our own identity", [&](types::Contact& c) { c.identity_key = *types::party_id(app->identity, false); }},
      {"no address", [](types::Contact& c) { c.ip.reset(); }},
      {"no pubkey, device entries still there",
       [](types::Contact& c) {
         c.pubkey.reset();
         c.devices = {types::ContactDevice{kLan, std::nullopt, Key32{0x71}}};
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    app->contacts.clear();
    k.change(add_friend(1, kIp));
    ping_contact_now(*app, 0);
    ping_contact_now(*app, 1);
    EXPECT_TRUE(pings().empty());
  }
}

}  // namespace
}  // namespace qorvat::ui::sync
