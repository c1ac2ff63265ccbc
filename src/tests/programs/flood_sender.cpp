// qorvat-flood: sends the floods anyone can aim at a running program's port, for
// the live check that the program survives them. Test support, never shipped.
//
//   qorvat-flood HOST:PORT [--count N] [--kinds K,K,...] [--sources N]
//                          [--idle-tcp N] [--hold SECONDS] [--rate PER_SECOND]
//
//   --count N       datagrams of each kind (default 10000); kinds take turns
//   --kinds         any of unparsable, stranger-reflect, express, stranger-spec,
//                   stranger-data, contact-spec (default: all; without a
//                   contact's key, contact-spec is signed by a stranger's key)
//   --sources N     UDP source ports the datagrams come from in turn (default 64)
//   --idle-tcp N    TCP connections to HOST:PORT that send nothing, each opened
//                   again when the program closes it, until --hold has passed
//                   (default 0); to a loopback HOST they come from 127.0.0.2 on,
//                   two per address
//   --hold SECONDS  how long the idle connections are kept, counted from the
//                   start (default 30)
//   --rate N        at most N datagrams a second (default: as fast as sent)
//
// Example (the second program's port as its log's INIT line gives it):
//   build/test/src/qorvat-flood 127.0.0.1:41234 --count 20000 --idle-tcp 10 --hold 40
// Prints what it sent and how often the program closed an idle connection.

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/clock.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/testing/flood_datagrams.hpp"
#include "qorvat/network/status/testing/flood_sockets.hpp"

namespace {

using qorvat::network::IpAddr;
using qorvat::network::SocketAddr;
namespace flood = qorvat::network::status::testing;

struct Options {
  SocketAddr target;
  std::uint32_t count = 10'000;
  std::vector<flood::FloodKind> kinds{flood::kFloodKinds.begin(), flood::kFloodKinds.end()};
  std::size_t sources = 64;
  std::size_t idle_tcp = 0;
  std::chrono::seconds hold{30};
  std::optional<std::uint32_t> rate;
};

std::optional<std::uint64_t> number_of(std::string_view s) {
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<SocketAddr> target_of(std::string_view s) {
  const auto colon = s.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const std::string host(s.substr(0, colon));
  const auto port = number_of(s.substr(colon + 1));
  in_addr a{};
  if (!port || *port == 0 || *port > 65535 || ::inet_pton(AF_INET, host.c_str(), &a) != 1) return std::nullopt;
  qorvat::network::Ipv4Octets octets;
  std::memcpy(octets.data(), &a, 4);
  return SocketAddr::v4(octets, static_cast<std::uint16_t>(*port));
}

std::optional<Options> parse(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  Options o;
  const auto target = target_of(argv[1]);
  if (!target) return std::nullopt;
  o.target = *target;
  for (int i = 2; i < argc; i += 2) {
    if (i + 1 >= argc) return std::nullopt;
    const std::string_view flag = argv[i];
    const std::string_view value = argv[i + 1];
    if (flag == "--kinds") {
      o.kinds.clear();
      for (std::size_t at = 0; at <= value.size();) {
        const std::size_t comma = std::min(value.find(',', at), value.size());
        const auto kind = flood::flood_kind_of(value.substr(at, comma - at));
        if (!kind) return std::nullopt;
        o.kinds.push_back(*kind);
        at = comma + 1;
      }
      continue;
    }
    const auto n = number_of(value);
    if (!n) return std::nullopt;
    if (flag == "--count") {
      o.count = static_cast<std::uint32_t>(*n);
    } else if (flag == "--sources" && *n > 0) {
      o.sources = *n;
    } else if (flag == "--idle-tcp") {
      o.idle_tcp = *n;
    } else if (flag == "--hold") {
      o.hold = std::chrono::seconds(*n);
    } else if (flag == "--rate" && *n > 0) {
      o.rate = static_cast<std::uint32_t>(*n);
    } else {
      return std::nullopt;
    }
  }
  return o;
}

bool is_loopback(const SocketAddr& a) { return !a.is_v6() && a.ip.octets[0] == 127; }

// The idle connections, each opened again once the program has closed it.
class IdleHolder {
 public:
  explicit IdleHolder(const Options& o) : o_(o) {}

  // When the program has closed any, all are opened again.
  void top_up() {
    const std::size_t closed = conns_.closed_by_peer();
    if (conns_.size() - closed >= o_.idle_tcp) return;
    closed_total_ += closed;
    conns_.close_all();
    for (std::size_t i = 0; i < o_.idle_tcp; ++i) {
      const IpAddr from = is_loopback(o_.target)
                              ? IpAddr::v4({127, 0, 0, static_cast<std::uint8_t>(2 + (i / 2) % 250)})
                              : IpAddr::v4({0, 0, 0, 0});
      if (auto opened = conns_.open(from, o_.target); !opened) {
        std::fprintf(stderr, "%s\n", opened.error().c_str());
        continue;
      }
      ++opened_;
    }
  }
  std::size_t opened() const { return opened_; }
  std::size_t closed_by_program() const { return closed_total_; }

 private:
  const Options& o_;
  flood::IdleConnections conns_;
  std::size_t opened_ = 0;
  std::size_t closed_total_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: %s HOST:PORT [--count N] [--kinds K,K,...] [--sources N] [--idle-tcp N] [--hold SECONDS] "
                 "[--rate PER_SECOND]\n",
                 argc > 0 ? argv[0] : "qorvat-flood");
    return 2;
  }
  const Options& o = *options;
  const auto started = std::chrono::steady_clock::now();
  IdleHolder idle(o);
  if (o.idle_tcp > 0) idle.top_up();

  auto sockets = flood::FloodSockets::open(IpAddr::v4({0, 0, 0, 0}), o.sources);
  if (!sockets) {
    std::fprintf(stderr, "%s\n", sockets.error().c_str());
    return 1;
  }
  flood::FloodDatagrams datagrams(base::system_clock());
  std::vector<std::size_t> sent(flood::kFloodKinds.size(), 0);
  std::size_t refused = 0;
  std::size_t total = 0;
  for (std::uint32_t n = 0; n < o.count; ++n) {
    for (flood::FloodKind kind : o.kinds) {
      if (sockets->send(datagrams.make(kind, n), o.target)) {
        ++sent[static_cast<std::size_t>(kind)];
      } else {
        ++refused;
      }
      ++total;
      if (o.rate) std::this_thread::sleep_until(started + std::chrono::microseconds(total * 1'000'000 / *o.rate));
    }
    if (o.idle_tcp > 0 && n % 1000 == 0) idle.top_up();
  }
  while (o.idle_tcp > 0 && std::chrono::steady_clock::now() - started < o.hold) {
    idle.top_up();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }

  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  for (flood::FloodKind kind : o.kinds) {
    std::printf("%-16s %zu datagrams\n", std::string(flood::flood_kind_name(kind)).c_str(),
                sent[static_cast<std::size_t>(kind)]);
  }
  std::printf("refused by the system: %zu\n", refused);
  std::size_t back = 0;
  for (const auto& d : sockets->take_received()) back += d.size();
  std::printf("bytes sent back (the last ones, as many as the sockets kept): %zu\n", back);
  if (o.idle_tcp > 0) {
    std::printf("idle TCP connections opened: %zu, closed by the program: %zu\n", idle.opened(),
                idle.closed_by_program());
  }
  std::printf("took %lld ms\n", static_cast<long long>(took.count()));
  return 0;
}
