#pragma once
// A socket decorator that drops, duplicates and reorders datagrams, by rate or by
// predicate, separately for what goes out and what comes in. Seeded: the same
// seed and traffic give the same faults.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "qorvat/network/pt/socket.hpp"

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

class LossySocket final : public DatagramSocket {
 public:
  LossySocket(DatagramSocket& inner, std::uint64_t seed) : inner_(inner), rng_(seed) {}

  LossRules outgoing;
  LossRules incoming;
  LossCounts sent_counts;
  LossCounts received_counts;

  std::expected<std::size_t, std::error_code> send_to(base::ByteView bytes, const SocketAddr& to) override;
  std::expected<std::optional<ReceivedDatagram>, std::error_code> receive_from(std::span<std::uint8_t> buffer) override;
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

  DatagramSocket& inner_;
  std::uint64_t rng_;
  std::optional<Held> held_out_;
  std::deque<Held> in_;
};

}  // namespace qorvat::network::pt::testing
