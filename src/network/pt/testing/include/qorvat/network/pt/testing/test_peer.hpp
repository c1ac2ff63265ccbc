#pragma once
// A device's transfer layer on a loopback socket, for tests: its own PtState and
// the receive duties the network thread performs around it, through the receive
// side's own operations (classifying datagrams, admitting signed SPEC packets from
// contacts, storing and acknowledging DATA, answering a finished transfer with
// pt_done, feeding answers to the sending half, acknowledging single packets),
// plus the timer pass's TCP and relay sends.
// Everything runs on the caller's thread; time moves only with the clock given.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "base/clock.hpp"
#include "qorvat/network/pt/state.hpp"
#include "qorvat/network/pt/testing/tcp_listener.hpp"
#include "qorvat/network/udp/asio_socket.hpp"

namespace qorvat::network::pt::testing {

struct Delivered {
  base::Bytes payload;
  SocketAddr from;
};

class TestPeer {
 public:
  struct Options {
    std::uint8_t key_seed = 1;         // the device key's seed bytes
    std::uint64_t random_seed = 1;     // the jitter's
    std::size_t receive_buffer = 4u << 20;
    bool tcp_listener = true;          // a listener on the UDP socket's port
  };
  static std::unique_ptr<TestPeer> open(base::Clock& clock, Options options);
  static std::unique_ptr<TestPeer> open(base::Clock& clock) { return open(clock, Options{}); }

  PtState& state() { return state_; }
  udp::AsioUdpSocket& udp() { return *udp_; }
  // Where datagrams go and come from: the UDP socket, or a decorator over it.
  void use_socket(udp::DatagramSocket* socket) { socket_ = socket ? socket : udp_.get(); }
  SocketAddr address() const { return udp_->local_addr(); }
  Key32 public_key() const { return state_.device_keys.public_key(); }
  void add_contact(const Key32& key) { contacts_.push_back(key); }
  TcpListener* tcp() { return tcp_.get(); }

  // pt_send_or_queue, and the bytes it returns sent to `to`.
  void send(const SocketAddr& to, base::Bytes payload, const std::optional<Key32>& device_key = std::nullopt,
            const std::optional<SocketAddr>& path = std::nullopt);
  // Handles waiting datagrams, at most `max`; the number handled.
  std::size_t poll(std::size_t max = SIZE_MAX);
  // The timer pass, its actions carried out.
  void tick();

  std::vector<Delivered> delivered;     // verified transfers and single frames
  std::vector<RelaySend> relayed;       // relay sends the timer pass asked for
  std::vector<base::Bytes> tcp_sent;    // payloads sent over TCP
  std::uint64_t datagrams_sent = 0;
  std::uint64_t send_errors = 0;

 private:
  TestPeer(base::Clock& clock, Options options);
  void send_datagram(base::ByteView bytes, const SocketAddr& to);
  void on_datagram(base::ByteView bytes, const SocketAddr& from);
  void on_data(base::ByteView bytes, const SocketAddr& from);
  bool on_document(base::ByteView bytes, const SocketAddr& from);

  boost::asio::io_context io_;  // the socket's; the peer polls and never runs it
  std::unique_ptr<udp::AsioUdpSocket> udp_;
  udp::DatagramSocket* socket_ = nullptr;
  PtState state_;
  std::vector<Key32> contacts_;
  std::unique_ptr<TcpListener> tcp_;
  std::vector<std::uint8_t> buffer_;
};

// Runs the peers until `done` holds: each polls until every socket is quiet, then
// the clock moves on by `step` and each runs its timer pass. False when `max_steps`
// passes went by first.
bool run_until(base::ManualClock& clock, std::span<TestPeer* const> peers, const std::function<bool()>& done,
               std::chrono::nanoseconds step = std::chrono::milliseconds(50), int max_steps = 20000);

}  // namespace qorvat::network::pt::testing
