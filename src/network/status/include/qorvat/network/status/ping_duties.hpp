#pragma once
// The loop's ping duties: a ping request becomes a signed "ping" to the device
// with its pending entry, a "reflect" probe when those are on, an optional
// pushed pong, relay copies and punch probes toward the candidates; phonebook
// targets get a signed "pb_req"; the liveness pass reports devices that missed
// three passes in a row as offline.

#include <boost/asio/awaitable.hpp>

#include "qorvat/network/status/network_start.hpp"

namespace qorvat::network::status {

// The signed probe of a ping, reflect or phonebook request: hp = BLAKE3(our
// key, `time` as 8 bytes little-endian), signed with the device key.
wire::SignedHead signed_probe_head(const primitives::Ed25519KeyPair& identity, const Key32& own_key, std::int64_t time);

// A pushed pong at `time`: "enc" holds the sealed tail when there is one; the
// provenance slot holds pushed_pong_digest over our key, the time and the tail,
// signed with the device key. Empty when the encoding fails.
base::Bytes build_pushed_pong(const primitives::Ed25519KeyPair& identity, const Key32& own_key, std::int64_t time,
                              std::optional<base::Bytes> sealed, base::Clock& clock);

// Pings, phonebook requests and the liveness pass.
class LivenessDuties : public PeerDuties {
 public:
  explicit LivenessDuties(const LoopHandles& handles);

  boost::asio::awaitable<bool> ping(PingRequest request) override;
  boost::asio::awaitable<void> phonebook_request(const SocketAddr& to) override;
  boost::asio::awaitable<void> liveness_pass() override;

  // The handlers without the coroutine frame (the benchmarks call these).
  bool handle_ping(const PingRequest& request);
  void send_phonebook_request(const SocketAddr& to);
  void run_liveness_pass();

 private:
  void push_pong(const PingRequest& request);
  // The sealed tail of a pong for `device`, when we hold its seal key and it builds.
  std::optional<base::Bytes> pong_tail(const Key32& device);
  void send(base::ByteView datagram, const SocketAddr& to);

  LoopHandles h_;
  Key32 own_key_{};
  StatusSender status_;
};

}  // namespace qorvat::network::status
