#pragma once
// A socket decorator that drops, duplicates and reorders datagrams, by rate or by
// predicate, separately for what goes out and what comes in. Seeded: the same
// seed and traffic give the same faults.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "qorvat/network/udp/datagram_socket.hpp"

namespace qorvat::network::pt::testing {

struct LossRules {
  double drop = 0.0;       // share of datagrams lost
  double duplicate = 0.0;  // share delivered twice
  double reorder = 0.0;    // share held back behind the next datagram
  // Datagrams it returns true for are lost whatever the rates say.
  std::function<bool(base::ByteView, const SocketAddr&)> drop_if;
};

struct LossCounts {
  std::uint64_t dropped = 0;
  std::uint64_t duplicated = 0;
  std::uint64_t reordered = 0;
};

class LossySocket final : public udp::DatagramSocket {
 public:
  LossySocket(udp::DatagramSocket& inner, std::uint64_t seed) : inner_(inner), rng_(seed) {}

  LossRules outgoing;
  LossRules incoming;
  LossCounts sent_counts;
  LossCounts received_counts;

  std::expected<void, std::error_code> send_to(base::ByteView bytes, const SocketAddr& to) override;
  std::expected<udp::Received, std::error_code> try_receive(std::span<std::uint8_t> buffer) override;
  // Waits on the inner socket: a caller that drains with try_receive until it
  // would block before waiting leaves nothing held here.
  void async_wait_readable(std::function<void(std::error_code)> ready) override {
    inner_.async_wait_readable(std::move(ready));
  }
  SocketAddr local_addr() const override { return inner_.local_addr(); }

  // Sends a datagram still held back for reordering.
  void flush();

 private:
  struct Held {
    base::Bytes bytes;
    SocketAddr addr;
  };
  double draw();
  void pull();

  udp::DatagramSocket& inner_;
  std::uint64_t rng_;
  std::optional<Held> held_out_;
  std::deque<Held> in_;
};

}  // namespace qorvat::network::pt::testing
