#pragma once
// The receive task's answers to pings and its reading of pongs. A contact's
// ping is answered with a signed pong that carries a sealed tail of our profile
// and sync rows; a pong is matched to the ping it answers by its `hp`, may
// prove the address the ping went to, and its tail reaches the UI side in an
// Online event. Any valid sign of life clears the device's ping failures.

#include <chrono>
#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "qorvat/network/status/peer_context.hpp"

namespace qorvat::network::status {

// What pings and pongs ask of the path checks.
class PathHooks {
 public:
  virtual ~PathHooks() = default;
  // A contact's ping reached us directly from `from`.
  virtual void direct_ping(const Key32& device, const SocketAddr& from) = 0;
  // A contact's ping came through the relay.
  virtual void relayed_ping(const Key32& device) = 0;
  // A timely pong from `reporter` said at which address it saw us.
  virtual void observed_by(const SocketAddr& observed, const Key32& reporter) = 0;
};

// Where path checks are not wired in.
class NoPathHooks final : public PathHooks {
 public:
  void direct_ping(const Key32&, const SocketAddr&) override {}
  void relayed_ping(const Key32&) override {}
  void observed_by(const SocketAddr&, const Key32&) override {}
};

// The relay's stand-in source address: 0.0.0.0 port 0.
bool relayed_source(const SocketAddr& from);

// Refused pingers logged once while among the last this many.
inline constexpr std::size_t kUnknownPingerLog = 64;
// An unmatched pong's creation time may differ from ours by this much.
inline constexpr std::chrono::seconds kUnmatchedPongSkew{600};

// |a - b| in ticks, for any two stamps (no overflow).
std::uint64_t stamp_distance(std::int64_t a, std::int64_t b);

class PingPong {
 public:
  PingPong(PeerContext& context, PathHooks& hooks) : c_(context), s_(context.state), hooks_(hooks) {}

  void handle_ping(const wire::Ping& ping, const SocketAddr& from);
  void handle_pong(const wire::Pong& pong, const SocketAddr& from);

  // The encoded pong answering `ping` from `from`, its tail sealed for the
  // pinger when we hold its pong-seal key (the benchmarks call this).
  base::Bytes answer(const wire::Ping& ping, const SocketAddr& from);

 private:
  void refuse_unknown(const Key32& key);
  // The pong's signature covers the request's digest, its address, tail and rows.
  bool answer_holds(const wire::Pong& pong);
  // The tail of `pong` from `responder`: opened with its key, or the plain sync
  // rows without `enc`; nothing when a sealed tail does not open.
  std::optional<PongTail> read_tail(const wire::Pong& pong, const Key32& responder);

  PeerContext& c_;
  StatusChecker& s_;
  PathHooks& hooks_;
  std::deque<Key32> unknown_pingers_;
  std::vector<Key32> seal_missing_;
};

}  // namespace qorvat::network::status
