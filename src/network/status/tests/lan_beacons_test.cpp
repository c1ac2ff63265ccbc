/*
 * Checks which sockets, options, destinations and log lines a beacon send produces, first against
 * recording doubles and at the end over a real loopback socket. A test changes the doubles, calls
 * send() on the fixture's sender and compares the recorded call strings and the log texts.
 * Expected byte counts come from building the same document again, so they follow the format when
 * it changes. The document itself is checked by parsing it, once field by field and once through
 * the discovery parser with another device's key.
 */
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <variant>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/network/status/lan_beacons.hpp"
#include "qorvat/network/wire/lan_discovery.hpp"
#include "qxd/header.hpp"
#include "qxd/section.hpp"

namespace qorvat::network::status {
namespace {

using base::testing::filled;

// Members are built in declaration order, so the doubles, `own` and `clock` must stay above
// `beacons`, whose initialiser reads them. Tests keep these handles to change the local address or
// the live-call flag between two sends.
struct LanBeaconTest : base::testing::SandboxTest {
  base::ManualClock clock;
  std::shared_ptr<udp::RecordingBeaconSockets> sockets = std::make_shared<udp::RecordingBeaconSockets>();
  std::shared_ptr<FixedLocalIp> local = std::make_shared<FixedLocalIp>(Ipv4Octets{192, 168, 1, 23});
  std::shared_ptr<wave::MediaSlots> media = std::make_shared<wave::MediaSlots>();
  const Key32 own = filled(0x0E);
  LanBeacons beacons{sockets, local, media, own, clock};
  // Having no target selects the multicast and broadcast paths. The 4383 is the port announced
  // inside the document; the groups themselves are reached on 4384.
  const LanBeaconRequest broadcast{std::nullopt, filled(0xB0), 4383};

  void SetUp() override {
    SandboxTest::SetUp();
    // The tests compare the whole log, so a line left over from set-up would break them.
    logging::clear_log();
  }
  static std::vector<std::string> lines() { return logging::read_log_texts(); }
  // Uses the same key, port and clock as the requests in these tests; a test that announces other
  // values has to measure its own beacon.
  std::string size() { return std::to_string(build_lan_beacon(filled(0xB0), 4383, own, clock).size()); }
};

TEST_F(LanBeaconTest, AnIpv4TargetGetsOneDatagramOnItsOwnPort) {
  beacons.send(LanBeaconRequest{SocketAddr::v4({10, 0, 0, 5}, 5000), filled(0xB0), 4383});
  // The datagram goes to the target's port 5000, while 4383 only travels inside it. Binding to
  // port 0 lets the system pick the source port.
  EXPECT_EQ(sockets->calls, (std::vector<std::string>{"bind 0.0.0.0:0", "send " + size() + " bytes to 10.0.0.5:5000",
                                                      "close"}));
  EXPECT_EQ(lines(), std::vector<std::string>{"LAN: unicast pt_disc " + size() + " bytes to 10.0.0.5:5000"});
  EXPECT_EQ(local->calls(), 0);
}

TEST_F(LanBeaconTest, WithoutATargetTwoMulticastsAndTheSlash24Broadcast) {
  beacons.send(broadcast);
  const std::string n = size();
  EXPECT_EQ(sockets->calls, (std::vector<std::string>{
                                "bind 0.0.0.0:0", "ttl 1", "send " + n + " bytes to 239.104.199.144:4384", "close",
                                "bind [::]:0", "send " + n + " bytes to [ff02::68c7:9014]:4384", "close",
                                "bind 0.0.0.0:0", "broadcast", "send " + n + " bytes to 192.168.1.255:4384", "close"}));
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "LAN: Multicast " + n + " bytes to 239.104.199.144:4384",
                         "LAN: Multicast " + n + " bytes to [ff02::68c7:9014]:4384",
                         "LAN: Broadcast " + n + " bytes to 192.168.1.255:4384 (from 192.168.1.23)"}));
}

TEST_F(LanBeaconTest, WithoutAnIpv4AddressTheBroadcastIsSkipped) {
  // The broadcast address is derived from the local one, so without it only the two multicasts
  // remain.
  local->set(std::nullopt);
  beacons.send(broadcast);
  // Fatal on a mismatch, because the next line indexes the second entry.
  ASSERT_EQ(sockets->sent.size(), 2u);
  EXPECT_EQ(sockets->sent[1].to, kBeaconGroupV6);
  EXPECT_EQ(lines().size(), 2u);
}

TEST_F(LanBeaconTest, ALiveCallSilencesBroadcastsButNotUnicast) {
  media->set_live_call(true);
  beacons.send(broadcast);
  // No recorded call means that not even a socket was bound.
  EXPECT_TRUE(sockets->calls.empty());
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(local->calls(), 0);
  beacons.send(LanBeaconRequest{SocketAddr::v4({10, 0, 0, 5}, 5000), filled(0xB0), 4383});
  EXPECT_EQ(sockets->sent.size(), 1u);
  media->set_live_call(false);
  beacons.send(broadcast);
  // The record adds up over the test: one unicast during the call, then two multicasts and one
  // broadcast, make four.
  EXPECT_EQ(sockets->sent.size(), 4u);
}

TEST_F(LanBeaconTest, AnIpv6TargetIsSentFromAnIpv6Socket) {
  // The final 2 shows up after the percent sign in the log text. The 7 does not appear there.
  const SocketAddr to = SocketAddr::v6({0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 4390, 7, 2);
  beacons.send(LanBeaconRequest{to, filled(0xB0), 4383});
  ASSERT_EQ(sockets->sent.size(), 1u);
  EXPECT_EQ(sockets->sent[0].from, SocketAddr::v6({}, 0));
  EXPECT_EQ(sockets->sent[0].to, to);
  EXPECT_EQ(lines(), std::vector<std::string>{"LAN: unicast pt_disc " + size() + " bytes to [fe80::1%2]:4390"});
}

TEST_F(LanBeaconTest, FailedSendsAndBindsAreToldApart) {
  sockets->fail_sends = std::make_error_code(std::errc::network_unreachable);
  // The wording of the message depends on the system library, so it is taken from the error code
  // itself.
  const std::string why = sockets->fail_sends.message();
  beacons.send(LanBeaconRequest{SocketAddr::v4({10, 0, 0, 5}, 5000), filled(0xB0), 4383});
  EXPECT_EQ(lines(), std::vector<std::string>{"LAN: unicast pt_disc " + size() + " bytes to 10.0.0.5:5000 send failed: " +
                                              why});
  // A refused bind skips its path without a line; the other paths still run.
  logging::clear_log();
  sockets->fail_sends = {};
  // The IPv4 multicast and the broadcast both bind this address, so one refusal removes two of the
  // three paths and leaves the IPv6 one.
  sockets->refuse_bind = {SocketAddr::v4({}, 0)};
  beacons.send(broadcast);
  EXPECT_EQ(lines(), std::vector<std::string>{"LAN: Multicast " + size() + " bytes to [ff02::68c7:9014]:4384"});
}

TEST_F(LanBeaconTest, TheBeaconIsUnsignedWithPortBeforeKey) {
  const base::Bytes b = build_lan_beacon(filled(0xB0), 200, own, clock);
  auto header = qxd::QxdHeader::parse(b);
  ASSERT_TRUE(header.has_value());
  EXPECT_FALSE(header->signer_pubkey.has_value());
  auto section = qxd::QxdSection::parse_at(header->toc, b, header->header_length);
  ASSERT_TRUE(section.has_value());
  EXPECT_EQ(section->name, "pt_disc");
  ASSERT_EQ(section->fields.size(), 2u);
  // Order is checked by position. It is not alphabetical, so an encoder that sorted its fields
  // would fail here.
  EXPECT_EQ(section->fields[0].name, "port");
  EXPECT_EQ(section->fields[1].name, "ke");
  // Built at another moment, only the time differs: the same length.
  clock.advance(std::chrono::seconds(5));
  EXPECT_EQ(build_lan_beacon(filled(0xB0), 200, own, clock).size(), b.size());
  EXPECT_NE(build_lan_beacon(filled(0xB0), 200, own, clock), b);
}

// A receiving socket on 127.0.0.1 with a bounded wait.
struct LoopbackReceiver {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  // Stays 0 unless every set-up step succeeded, so a caller needs to test only this value.
  std::uint16_t port = 0;
  LoopbackReceiver() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Ten seconds, after which receive() returns nullopt instead of blocking for good.
    timeval wait{10, 0};
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0 ||
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0) {
      return;
    }
    // The bind asked for port 0; getsockname() has since filled in the port the system chose.
    port = ntohs(a.sin_port);
  }
  ~LoopbackReceiver() {
    if (fd >= 0) ::close(fd);
  }
  std::optional<std::pair<base::Bytes, SocketAddr>> receive() const {
    base::Bytes buf(2048);
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const auto n = ::recvfrom(fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
    if (n < 0) return std::nullopt;
    buf.resize(static_cast<std::size_t>(n));
    Ipv4Octets ip;
    // The address is already in network byte order, so copying its bytes puts 127 first on any
    // host. The port does need ntohs().
    std::memcpy(ip.data(), &from.sin_addr.s_addr, 4);
    return std::pair{std::move(buf), SocketAddr::v4(ip, ntohs(from.sin_port))};
  }
};

TEST_F(LanBeaconTest, ARealUnicastBeaconReadsAsAPeerOnTheLan) {
  LoopbackReceiver rx;
  ASSERT_NE(rx.port, 0);
  LanBeacons real(std::make_shared<udp::SystemBeaconSockets>(), local, media, own, clock);
  real.send(LanBeaconRequest{SocketAddr::v4({127, 0, 0, 1}, rx.port), filled(0xB0), 4383});
  auto got = rx.receive();
  ASSERT_TRUE(got.has_value());
  EXPECT_NE(got->second.port, 4383);  // a fresh socket: the port is only in the document
  FixedLocalIp none;
  // The reader's key 0x99 differs from the beacon's `own`, so the document counts as a peer's and
  // not as the reader's own beacon coming back.
  auto found = wire::parse_lan_discovery(got->first, got->second, filled(0x99), none);
  ASSERT_TRUE(found.has_value());
  const auto* peer = std::get_if<wire::LanPeerDiscovered>(&*found);
  ASSERT_NE(peer, nullptr);
  // The address is the datagram's source, while 4383 comes from the document.
  EXPECT_EQ(*peer, (wire::LanPeerDiscovered{filled(0xB0), {127, 0, 0, 1}, 4383, true, own}));
}

}  // namespace
}  // namespace qorvat::network::status
