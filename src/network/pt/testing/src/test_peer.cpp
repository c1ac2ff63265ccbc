/*
 * Drives one peer's transfer state by hand on the caller's thread. poll() reads datagrams and
 * sorts them into DATA packets, documents and plain frames, sending the answers at once; tick()
 * carries out what the timer pass asks for. Both directions go through socket_, so a decorator set
 * there sees all UDP traffic. run_until alternates the two steps across several peers under a
 * manual clock.
 */
#include "qorvat/network/pt/testing/test_peer.hpp"

#include <algorithm>
#include <array>

#include "qorvat/network/pt/buffer.hpp"
#include "qorvat/network/pt/outbound.hpp"
#include "qorvat/network/pt/packets.hpp"
#include "qorvat/network/pt/receive.hpp"
#include "qorvat/network/pt/testing/seeded_random.hpp"
#include "qxd/header.hpp"

namespace qorvat::network::pt::testing {

namespace {

primitives::Ed25519KeyPair key_of(std::uint8_t seed) {
  std::array<std::uint8_t, 32> s;
  // The one byte fills the whole seed, so peers that need different keys need different key_seed
  // values.
  s.fill(seed);
  return primitives::Ed25519KeyPair::from_seed(s);
}

// The jitter of one peer.
RandomU64 seeded(std::uint64_t seed) {
  return [x = seed]() mutable { return splitmix64(x); };
}

}  // namespace

std::unique_ptr<TestPeer> TestPeer::open(base::Clock& clock, Options options) {
  // The TCP listener takes the UDP socket's port number, which another process may
  // hold for TCP: then another UDP port is tried.
  for (int attempt = 0; attempt < 32; ++attempt) {
    auto peer = std::unique_ptr<TestPeer>(new TestPeer(clock, options));
    // The peer is built first because the socket lives on the peer's own io_context.
    auto udp = udp::AsioUdpSocket::bind(peer->io_, SocketAddr::v4({127, 0, 0, 1}, 0));
    if (!udp) return nullptr;
    if (options.receive_buffer) (void)(*udp)->set_receive_buffer(options.receive_buffer);
    peer->udp_ = std::move(*udp);
    peer->socket_ = peer->udp_.get();
    if (options.tcp_listener) {
      auto l = TcpListener::open(peer->address().port);
      // Continuing destroys this peer and its UDP socket; the next attempt starts with a fresh
      // port.
      if (!l) continue;
      peer->tcp_ = std::move(*l);
    }
    return peer;
  }
  return nullptr;
}

TestPeer::TestPeer(base::Clock& clock, Options options)
    : state_(key_of(options.key_seed), clock, seeded(options.random_seed)),
      buffer_(65536) {}

void TestPeer::send_datagram(base::ByteView bytes, const SocketAddr& to) {
  // An empty buffer means there is nothing to send, so callers pass on replies and timer actions
  // without checking them.
  if (bytes.empty()) return;
  ++datagrams_sent;
  if (!udp::udp_send_to(*socket_, bytes, to)) ++send_errors;
}

void TestPeer::send(const SocketAddr& to, base::Bytes payload, const std::optional<Key32>& device_key,
                    const std::optional<SocketAddr>& path) {
  base::Bytes now = pt_send_or_queue(state_, to, path, std::move(payload), device_key);
  send_datagram(now, to);
}

std::size_t TestPeer::poll(std::size_t max) {
  std::size_t n = 0;
  while (n < max) {
    auto got = socket_->try_receive(buffer_);
    if (!got) break;
    ++n;
    // The view points into buffer_, which the next receive overwrites; whatever is kept must be
    // copied before then.
    on_datagram(base::ByteView(buffer_.data(), got->size), got->from);
  }
  return n;
}

void TestPeer::tick() {
  for (auto& a : pt_outbound_tick(state_)) {
    send_datagram(a.datagram, a.destination);
    if (a.tcp_payload) {
      // Recorded before the attempt, so tcp_sent also holds payloads whose connection failed.
      tcp_sent.push_back(*a.tcp_payload);
      (void)tcp_send_blocking(*a.tcp_payload, a.destination);
    }
    if (a.relay) relayed.push_back(std::move(*a.relay));
  }
}

void TestPeer::on_datagram(base::ByteView bytes, const SocketAddr& from) {
  if (bytes.empty()) return;
  if (is_stream_letter(bytes[0])) {
    on_data(bytes, from);
    return;
  }
  if (on_document(bytes, from)) return;
  // Any other frame is accepted as it stands: acknowledge its bytes, hand it on.
  send_datagram(build_pt_ack_for_bytes(bytes, *state_.clock), from);
  delivered.push_back(Delivered{base::Bytes(bytes.begin(), bytes.end()), from});
}

void TestPeer::on_data(base::ByteView bytes, const SocketAddr& from) {
  DataReply reply = pt_on_data(state_, bytes, from);
  send_datagram(reply.ack, from);
  send_datagram(reply.done, from);
  if (!reply.completed) return;
  // Logged before the payload is moved out of the completed transfer.
  log_transfer_summary(*reply.completed);
  delivered.push_back(Delivered{std::move(reply.completed->payload), from});
}

bool TestPeer::on_document(base::ByteView bytes, const SocketAddr& from) {
  auto header = qxd::QxdHeader::parse(bytes);
  // False sends the caller on to the plain-frame branch, where the bytes are acknowledged and
  // delivered as they stand.
  if (!header) return false;
  DocumentReply reply = pt_on_document(
      [this](const auto& step) { step(state_); },
      [this](const Key32& key) { return std::find(contacts_.begin(), contacts_.end(), key) != contacts_.end(); },
      bytes, *header, from);
  for (const auto& d : reply.replies) send_datagram(d, from);
  return reply.handled;
}

bool run_until(base::ManualClock& clock, std::span<TestPeer* const> peers, const std::function<bool()>& done,
               std::chrono::nanoseconds step, int max_steps) {
  for (int steps = 0;; ++steps) {
    for (;;) {
      std::size_t handled = 0;
      for (TestPeer* p : peers) handled += p->poll(64);
      // A handled datagram may have caused a send to a peer already polled, so only a full round
      // with nothing handled counts as quiet.
      if (handled == 0) break;
    }
    if (done()) return true;
    // Tested after done(), so with max_steps 0 the peers are still drained and checked once.
    if (steps == max_steps) return false;
    clock.advance(step);
    for (TestPeer* p : peers) p->tick();
  }
}

}  // namespace qorvat::network::pt::testing
