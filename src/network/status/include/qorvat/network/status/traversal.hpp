#pragma once
// The receive task's side of NAT traversal: it answers reflection requests
// with the address they came from, learns this device's own public address
// from the answers of contacts' devices (and from timely pongs), answers
// contacts' punch probes, takes a punch answer to one of our probes as proof
// of that path, and probes back at a device that proved an address by
// reaching us directly. A ping through the relay makes it punch toward the
// pinger's published addresses while the pinger's own ping holds its router open.

#include <vector>

#include "base/rate_limit.hpp"
#include "qorvat/network/address/ip_addr_hash.hpp"
#include "qorvat/network/status/peer_context.hpp"
#include "qorvat/network/status/reflexive_map.hpp"

namespace qorvat::network::status {

// A device is probed back at most once in this long, whatever caused it.
inline constexpr std::chrono::seconds kReflectedProbeGap{60};
// Reflection requests answered (each a signature) per second, from one source
// address and in all; the rest are dropped unanswered.
inline constexpr std::uint32_t kReflectsPerSource = 10;
inline constexpr std::uint32_t kReflectsInAll = 200;
// A relay ping from one device starts a coordinated punch at most once in this long.
inline constexpr std::chrono::seconds kRelayPingGap{10};

class Traversal {
 public:
  explicit Traversal(PeerContext& context) : c_(context) {}

  void handle_reflect(const wire::Reflect& m, const SocketAddr& from);
  void handle_reflect_resp(const wire::ReflectResp& m, const SocketAddr& from);
  void handle_punch(const wire::Punch& m, const SocketAddr& from);
  void handle_punch_ack(const wire::PunchAck& m, const SocketAddr& from);

  // A direct ping from `device` proved `from`: probe back once a minute.
  void reflect_probe_at_pinger(const Key32& device, const SocketAddr& from);
  // A ping from `device` came through the relay.
  void punch_for_relay_ping(const Key32& device);

  // Feeds the map, first forgetting what it holds when the interface changed
  // since the last report; an adopted address is logged and posted as ReflexiveLearned.
  std::optional<SocketAddr> learn_reflexive(const SocketAddr& observed, const Key32& reporter, ReflexiveMode mode);

  const ReflexiveMap& reflexive() const { return reflexive_; }

 private:
  // Forgets the reflexive addresses when the interface changed since the last
  // look (logged once per change).
  void forget_after_interface_change();
  enum class ProbeCause { ping, punch };
  void reflect_probe(const Key32& device, const SocketAddr& at, ProbeCause cause);
  // Signs a probe toward `target`, records it as sent to `device` and sends it.
  void send_probe(const Key32& device, const SocketAddr& target);

  PeerContext& c_;
  ReflexiveMap reflexive_;
  std::vector<SeenEntry> reflected_;
  std::vector<SeenEntry> relay_pings_;
  base::KeyedRateLimit<IpAddr, IpAddrHash> reflects_{kReflectsPerSource, kReflectsInAll, std::chrono::seconds(1)};
};

}  // namespace qorvat::network::status
