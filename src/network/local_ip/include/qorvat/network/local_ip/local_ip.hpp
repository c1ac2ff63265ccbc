#pragma once
// This device's outward-facing IPv4 address: the source address the host would
// choose for traffic to the internet. A UDP socket bound to 0.0.0.0:0 is
// connected to a public target (connecting sends nothing) and its local address
// read back. Answers are cached for one second, an absent one like a present one.

#include <cstdint>
#include <mutex>
#include <optional>

#include "base/clock.hpp"
#include "qorvat/network/address/socket_addr.hpp"

namespace qorvat::network {

// The socket calls behind the answer.
class RouteProbe {
 public:
  virtual ~RouteProbe() = default;
  // The local address of a UDP socket bound to 0.0.0.0:0 and connected to
  // `target`; none when a socket call fails.
  virtual std::optional<IpAddr> source_toward(const SocketAddr& target) = 0;
};

// The host's sockets.
class SystemRouteProbe final : public RouteProbe {
 public:
  std::optional<IpAddr> source_toward(const SocketAddr& target) override;
};

// Where the probe aims: 1.1.1.1:80.
SocketAddr local_ip_target();

// The IPv4 address a probe found, or none for IPv6, 0.0.0.0, 127/8, 169.254/16
// and 192.0.0/24: addresses that never face outside.
std::optional<Ipv4Octets> outward_ipv4(const std::optional<IpAddr>& source);

// The local IPv4 address toward `target` through the host's sockets, none when
// it cannot face outside.
std::optional<Ipv4Octets> local_ipv4_toward(const Ipv4Octets& target, std::uint16_t port = 9);

class LocalIp {
 public:
  virtual ~LocalIp() = default;
  // None when the host has no usable route or the socket calls fail.
  virtual std::optional<Ipv4Octets> local_ip() = 0;
};

// One probe a second at most: a caller within a whole second of the last answer's
// time, or whose clock reads earlier than it, gets that answer. The lock is
// never held across the socket calls, so callers may probe side by side; the
// last to finish leaves its answer.
class CachedLocalIp final : public LocalIp {
 public:
  CachedLocalIp(base::Clock& clock, RouteProbe& probe, SocketAddr target = local_ip_target());
  std::optional<Ipv4Octets> local_ip() override;

 private:
  base::Clock& clock_;
  RouteProbe& probe_;
  const SocketAddr target_;
  std::mutex mu_;
  std::optional<base::Clock::Monotonic> at_;
  std::optional<Ipv4Octets> answer_;
};

// The process-wide answer: the machine's clock and sockets, one cache.
std::optional<Ipv4Octets> local_ip();

// The process-wide answer behind the interface.
class SystemLocalIp final : public LocalIp {
 public:
  std::optional<Ipv4Octets> local_ip() override { return network::local_ip(); }
};

// Test double: answers with the address it holds and counts the questions.
class FixedLocalIp final : public LocalIp {
 public:
  explicit FixedLocalIp(std::optional<Ipv4Octets> address = std::nullopt) : address_(address) {}
  std::optional<Ipv4Octets> local_ip() override {
    ++calls_;
    return address_;
  }
  void set(std::optional<Ipv4Octets> address) { address_ = address; }
  int calls() const { return calls_; }

 private:
  std::optional<Ipv4Octets> address_;
  int calls_ = 0;
};

}  // namespace qorvat::network
