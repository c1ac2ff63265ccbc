// The LAN multicast listeners in network namespaces the test makes, joined by
// a veth pair: the real groups and port, and nothing that can leave this
// machine. Skipped with a message where namespaces cannot be made (failing
// under CI=true).

#include <gtest/gtest.h>

#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <variant>

#include "base/testing/bytes.hpp"
#include "base/testing/netns.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/network/status/lan_listeners.hpp"

namespace qorvat::network::status {
namespace {

using base::testing::filled;
using base::testing::NetNamespace;

const Ipv4Octets kListenerV4{10, 77, 0, 1};
const Ipv4Octets kSenderV4{10, 77, 0, 2};

// A descriptor closed when it goes.
struct OwnedFd {
  int fd = -1;
  OwnedFd() = default;
  explicit OwnedFd(int f) : fd(f) {}
  OwnedFd(OwnedFd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
  ~OwnedFd() {
    if (fd >= 0) ::close(fd);
  }
};

struct LanListeners : base::testing::SandboxTest {
  boost::asio::io_context io;
  base::ManualClock clock;
  const Key32 own_key = filled(0x0D);
  const Key32 peer_key = filled(0x0E);
  std::optional<base::Receiver<StatusUpdate>> events;
  StatusSender status;
  std::shared_ptr<FixedLocalIp> local_ip = std::make_shared<FixedLocalIp>();
  std::vector<StatusUpdate> seen;

  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    auto [tx, rx] = base::channel<StatusUpdate>();
    events.emplace(std::move(rx));
    status = StatusSender{std::move(tx), nullptr};
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }

  // The two ends of a veth pair, addressed and up: "qla" in `a`, "qlb" in `b`.
  // The kernel routes IPv6 multicast out of a link only once its link-local
  // address passed duplicate detection (a second or two): the routes are
  // added here so that nothing waits for it.
  static bool join(const NetNamespace& a, const NetNamespace& b) {
    return a.ip("link add qla type veth peer name qlb netns " + b.name()) &&
           a.ip("addr add 10.77.0.1/24 dev qla") && a.ip("addr add fd77::1/64 dev qla nodad") &&
           b.ip("addr add 10.77.0.2/24 dev qlb") && b.ip("addr add fd77::2/64 dev qlb nodad") &&
           a.ip("link set qla up") && b.ip("link set qlb up") &&
           a.ip("-6 route add multicast ff00::/8 dev qla table local") &&
           b.ip("-6 route add multicast ff00::/8 dev qlb table local");
  }
  static unsigned index_in(const NetNamespace& ns, const char* name) {
    unsigned index = 0;
    ns.run_inside([&] { index = ::if_nametoindex(name); });
    return index;
  }
  // A UDP socket of `family` made inside `ns`, set to send multicast out of
  // the veth end there (`v4_if` or `v6_if`) and to loop it back.
  static OwnedFd sender_in(const NetNamespace& ns, int family, Ipv4Octets v4_if, unsigned v6_if) {
    OwnedFd s;
    ns.run_inside([&] {
      s.fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      if (s.fd < 0) return;
      if (family == AF_INET) {
        in_addr a{};
        std::memcpy(&a, v4_if.data(), 4);
        ::setsockopt(s.fd, IPPROTO_IP, IP_MULTICAST_IF, &a, sizeof a);
      } else {
        ::setsockopt(s.fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, &v6_if, sizeof v6_if);
      }
    });
    return s;
  }
  static bool send_v4(const OwnedFd& s, base::ByteView bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    std::memcpy(&to.sin_addr, kBeaconGroupV4.ip.octets.data(), 4);
    to.sin_port = htons(kBeaconPort);
    return ::sendto(s.fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(bytes.size());
  }
  static bool send_v6(const OwnedFd& s, base::ByteView bytes) {
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    std::memcpy(&to.sin6_addr, kBeaconGroupV6.ip.octets.data(), 16);
    to.sin6_port = htons(kBeaconPort);
    return ::sendto(s.fd, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
           static_cast<ssize_t>(bytes.size());
  }

  std::shared_ptr<LanListener> start_in(const NetNamespace& ns, const LanListenerConfig& config) {
    std::shared_ptr<LanListener> l;
    ns.run_inside([&] { l = LanListener::start(io, config, own_key, status, local_ip); });
    return l;
  }
  // Runs the loop until `done` holds; bounded (at most 250 turns of 20 ms).
  template <class F>
  bool run_until(F done) {
    for (int i = 0; i < 250; ++i) {
      while (auto e = events->try_recv()) seen.push_back(std::move(*e));
      if (done()) return true;
      io.run_one_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  static bool logged(std::string_view prefix) {
    for (const std::string& l : logging::read_log_texts()) {
      if (l.starts_with(prefix)) return true;
    }
    return false;
  }
  static std::vector<std::string> lan_lines() {
    std::vector<std::string> out;
    for (std::string& l : logging::read_log_texts()) {
      if (l.starts_with("LAN:")) out.push_back(std::move(l));
    }
    return out;
  }
};

TEST_F(LanListeners, BeaconsToTheGroupsAreLoggedAndParsedAcrossTheLink) {
  QORVAT_MAKE_NETNS(a, "lan-a");
  QORVAT_MAKE_NETNS(b, "lan-b");
  ASSERT_TRUE(join(a, b));
  const unsigned a_if = index_in(a, "qla");
  const unsigned b_if = index_in(b, "qlb");
  ASSERT_NE(a_if, 0u);
  ASSERT_NE(b_if, 0u);

  auto v4 = start_in(a, LanListenerConfig{kBeaconGroupV4, kListenerV4, 0});
  auto v6 = start_in(a, LanListenerConfig{kBeaconGroupV6, {}, a_if});
  ASSERT_TRUE(v4 && v6) << ::testing::PrintToString(lan_lines());
  EXPECT_EQ(lan_lines(), (std::vector<std::string>{"LAN: Multicast listener on 239.104.199.144:4384",
                                                   "LAN: IPv6 multicast listener on [ff02::68c7:9014]:4384"}));

  // Any datagram is logged with its size before it is parsed.
  const OwnedFd peer_v4 = sender_in(b, AF_INET, kSenderV4, 0);
  ASSERT_TRUE(send_v4(peer_v4, base::testing::text("hello")));
  ASSERT_TRUE(run_until([] { return logged("LAN: Multicast RX 5 bytes from 10.77.0.2:"); }));
  EXPECT_TRUE(seen.empty());

  // A peer's beacon to the IPv4 group.
  const base::Bytes peer_beacon = build_lan_beacon(filled(0x77), 5555, peer_key, clock);
  ASSERT_TRUE(send_v4(peer_v4, peer_beacon));
  ASSERT_TRUE(run_until([&] { return !seen.empty(); }));
  ASSERT_TRUE(std::holds_alternative<LanPeerDiscovered>(seen[0]));
  const auto& found = std::get<LanPeerDiscovered>(seen[0]);
  EXPECT_EQ(found.ip, kSenderV4);
  EXPECT_EQ(found.port, 5555);
  EXPECT_EQ(found.device_key, peer_key);
  EXPECT_TRUE(logged("LAN: Discovered peer via multicast: 10.77.0.2:"));

  // Our own beacon, sent out of our end and looped back, tells our LAN address.
  seen.clear();
  const OwnedFd own_v4 = sender_in(a, AF_INET, kListenerV4, 0);
  ASSERT_TRUE(send_v4(own_v4, build_lan_beacon(filled(0x78), 4383, own_key, clock)));
  ASSERT_TRUE(run_until([&] { return !seen.empty(); }));
  EXPECT_EQ(seen[0], StatusUpdate(OurLanAddrObserved{kListenerV4}));
  EXPECT_TRUE(logged("LAN: Discovered peer via multicast: 10.77.0.1:"));

  // The IPv6 group: received and logged; the parser takes IPv4 sources only.
  seen.clear();
  const OwnedFd peer_v6 = sender_in(b, AF_INET6, {}, b_if);
  ASSERT_TRUE(send_v6(peer_v6, peer_beacon));
  ASSERT_TRUE(run_until([&] {
    return logged("LAN: IPv6 Multicast RX " + std::to_string(peer_beacon.size()) + " bytes from [");
  }));
  EXPECT_TRUE(seen.empty());
}

TEST_F(LanListeners, WithoutIpv6OnlyTheIpv6ListenerEnds) {
  QORVAT_MAKE_NETNS(a, "lan-c");
  QORVAT_MAKE_NETNS(b, "lan-d");
  ASSERT_TRUE(a.ip("link add qla type veth peer name qlb netns " + b.name()));
  a.run_inside([] {
    // /proc/sys/net answers for the namespace of the thread that opens it.
    for (const char* conf : {"all", "default", "lo", "qla"}) {
      const std::string path = std::string("/proc/sys/net/ipv6/conf/") + conf + "/disable_ipv6";
      if (std::FILE* f = std::fopen(path.c_str(), "w")) {
        std::fputs("1", f);
        std::fclose(f);
      }
    }
  });
  ASSERT_TRUE(a.ip("addr add 10.77.0.1/24 dev qla") && b.ip("addr add 10.77.0.2/24 dev qlb") &&
              a.ip("link set qla up") && b.ip("link set qlb up"));

  auto v6 = start_in(a, LanListenerConfig::v6());
  auto v4 = start_in(a, LanListenerConfig{kBeaconGroupV4, kListenerV4, 0});
  EXPECT_FALSE(v6);
  ASSERT_TRUE(v4);
  const auto lines = lan_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("LAN: Could not") || lines[0].starts_with("LAN: Failed to join IPv6")) << lines[0];
  EXPECT_EQ(lines[1], "LAN: Multicast listener on 239.104.199.144:4384");

  const OwnedFd peer_v4 = sender_in(b, AF_INET, kSenderV4, 0);
  ASSERT_TRUE(send_v4(peer_v4, build_lan_beacon(filled(0x77), 5555, peer_key, clock)));
  ASSERT_TRUE(run_until([&] { return !seen.empty(); }));
  EXPECT_TRUE(std::holds_alternative<LanPeerDiscovered>(seen[0]));
}

TEST_F(LanListeners, ATakenPortEndsTheIpv4ListenerWithTheBindLine) {
  QORVAT_MAKE_NETNS(a, "lan-e");
  OwnedFd holder;
  a.run_inside([&] {
    holder.fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(kBeaconPort);
    if (::bind(holder.fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) ADD_FAILURE() << "holder bind";
  });
  EXPECT_FALSE(start_in(a, LanListenerConfig::v4()));
  EXPECT_EQ(lan_lines(), std::vector<std::string>{"LAN: Could not bind multicast socket: " +
                                                  std::error_code(EADDRINUSE, std::system_category()).message()});
}

}  // namespace
}  // namespace qorvat::network::status
