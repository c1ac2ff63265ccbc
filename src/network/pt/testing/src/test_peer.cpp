#include "qorvat/network/pt/testing/test_peer.hpp"

#include <algorithm>
#include <array>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/pt/feedback.hpp"
#include "qorvat/network/pt/inbound.hpp"
#include "qorvat/network/pt/outbound.hpp"
#include "qorvat/network/pt/packets.hpp"
#include "qorvat/network/pt/testing/seeded_random.hpp"
#include "qxd/header.hpp"

namespace qorvat::network::pt::testing {

using logging::LogValue;

namespace {

primitives::Ed25519KeyPair key_of(std::uint8_t seed) {
  std::array<std::uint8_t, 32> s;
  s.fill(seed);
  return primitives::Ed25519KeyPair::from_seed(s);
}

// The jitter of one peer.
RandomU64 seeded(std::uint64_t seed) {
  return [x = seed]() mutable { return splitmix64(x); };
}

void log_info(std::string_view message, std::initializer_list<LogValue> values) {
  logging::log_record(logging::Level::info, message, values);
}

LogValue addr(const SocketAddr& a) { return LogValue::of_addr(a.to_log()); }
LogValue letter(std::uint8_t l) { return LogValue::of_text(std::string(1, static_cast<char>(l))); }

}  // namespace

std::unique_ptr<TestPeer> TestPeer::open(base::Clock& clock, Options options) {
  auto peer = std::unique_ptr<TestPeer>(new TestPeer(clock, options));
  auto udp = udp::AsioUdpSocket::bind(peer->io_, SocketAddr::v4({127, 0, 0, 1}, 0));
  if (!udp) return nullptr;
  if (options.receive_buffer) (void)(*udp)->set_receive_buffer(options.receive_buffer);
  peer->udp_ = std::move(*udp);
  peer->socket_ = peer->udp_.get();
  if (options.tcp_listener) {
    auto l = TcpListener::open(peer->address().port);
    if (!l) return nullptr;
    peer->tcp_ = std::move(*l);
  }
  return peer;
}

TestPeer::TestPeer(base::Clock& clock, Options options)
    : state_(key_of(options.key_seed), clock, seeded(options.random_seed)),
      buffer_(65536) {}

void TestPeer::send_datagram(base::ByteView bytes, const SocketAddr& to) {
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
    on_datagram(base::ByteView(buffer_.data(), got->size), got->from);
  }
  return n;
}

void TestPeer::tick() {
  for (auto& a : pt_outbound_tick(state_)) {
    send_datagram(a.datagram, a.destination);
    if (a.tcp_payload) {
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
  auto packet = parse_data_packet(bytes);
  if (!packet) return;
  base::Bytes ack;
  base::Bytes done;
  std::optional<Delivered> payload;
  {
    auto& inbound = state_.inbound;
    auto it = std::find_if(inbound.begin(), inbound.end(), [&](const InboundTransfer& in) {
      return !in.complete() && in.letter == packet->letter && same_socket_addr(in.sender, from);
    });
    if (it == inbound.end()) {
      std::size_t n = 0;
      for (auto j = inbound.begin(); j != inbound.end(); ++j) {
        if (!j->complete() && j->letter == packet->letter) {
          ++n;
          it = j;
        }
      }
      if (n != 1) it = inbound.end();
    }
    if (it != inbound.end()) {
      InboundTransfer& in = *it;
      if (!same_socket_addr(in.sender, from)) {
        log_info("PT: DATA for stream '{}' arrived from {} (transfer was keyed {}) — sender path-migrated, adopting "
                 "the live address",
                 {letter(in.letter), addr(from), addr(in.sender)});
        in.sender = from;
      }
      in.last_activity = state_.now();
      const std::uint32_t i = packet->index;
      if (i < in.count && !in.received_bits.test(i)) {
        const std::size_t at = std::size_t{i} * in.packet_size;
        if (at < in.buffer.size()) {
          const std::size_t n = std::min(packet->payload.size(), in.buffer.size() - at);
          std::copy_n(packet->payload.begin(), n, in.buffer.begin() + static_cast<std::ptrdiff_t>(at));
        }
        in.received_bits.set(i);
        in.received += 1;
      } else {
        in.duplicates += 1;
      }
      if (in.received == in.count || (in.received != 0 && in.received % 50 == 0)) {
        log_info("PT: Received {}/{} from {} stream '{}'",
                 {LogValue::of_unsigned(in.received), LogValue::of_unsigned(in.count), addr(from), letter(in.letter)});
      }
      ack = build_pt_ack(AckInfo{primitives::blake3(packet->payload), i, packet->letter}, *state_.clock);
    }
    auto done_it = std::find_if(inbound.begin(), inbound.end(), [&](const InboundTransfer& in) {
      return in.complete() && in.letter == packet->letter && same_socket_addr(in.sender, from);
    });
    if (done_it != inbound.end()) {
      const Hash32 got = primitives::blake3(base::ByteView(done_it->buffer).first(done_it->total));
      const bool ok = got == done_it->hash;
      if (ok) {
        log_info("PT: Transfer verified successfully", {});
      } else {
        log_info("PT: Hash mismatch - expected {}, got {}",
                 {LogValue::of_text(base::to_hex(done_it->hash)), LogValue::of_text(base::to_hex(got))});
      }
      done = build_pt_done(ok, got, *state_.clock);
      if (ok) {
        payload = Delivered{std::move(done_it->buffer), from};
        inbound.erase(done_it);
      }
    }
  }
  send_datagram(ack, from);
  send_datagram(done, from);
  if (payload) delivered.push_back(std::move(*payload));
}

bool TestPeer::on_document(base::ByteView bytes, const SocketAddr& from) {
  auto header = qxd::QxdHeader::parse(bytes);
  if (!header) return false;
  const auto* hp = header->provenance_hash.bytes_payload();
  if (!hp || hp->size() != 32) return false;
  if (auto control = find_pt_control(*header)) {
    Hash32 hash;
    std::copy(hp->begin(), hp->end(), hash.begin());
    const auto& v = control->values;
    switch (control->kind) {
      case ControlKind::ack: {
        if (v.size() < 2) return false;
        auto sid = v[0].try_u64();
        auto index = v[1].try_u64();
        if (!sid || !index || *sid >= 256 || *index > 0xFFFFFFFFu) return false;
        for (auto& d : pt_on_ack(state_, from, AckInfo{hash, static_cast<std::uint32_t>(*index),
                                                      static_cast<std::uint8_t>(*sid)})) {
          send_datagram(d, from);
        }
        return true;
      }
      case ControlKind::nak: {
        auto indexes = qxd_values_to_u32s(v);
        if (!indexes) return false;
        for (auto& d : pt_on_nak(state_, from, *indexes)) send_datagram(d, from);
        return true;
      }
      case ControlKind::ctrl: {
        if (v.empty()) return false;
        auto code = v[0].try_u64();
        if (!code || *code >= 4) return false;
        pt_on_ctrl(state_, from, static_cast<std::uint8_t>(*code));
        return true;
      }
      case ControlKind::done: {
        std::optional<std::uint64_t> flag = v.empty() ? std::nullopt : std::optional(v[0].try_u64().value_or(0));
        const bool ok = flag && *flag != 0;
        if (!ok) log_info("PT: Transfer FAILED from {}", {addr(from)});
        pt_on_complete(state_, from, DoneInfo{ok, hash});
        return true;
      }
    }
    return false;
  }
  auto spec = read_pt_spec(bytes, *header);
  if (!spec && spec.error().kind == SpecErrorKind::not_a_spec) return false;
  if (!spec && spec.error().kind == SpecErrorKind::bad_fields) return true;  // dropped
  std::optional<Key32> signer;
  if (header->signer_pubkey) {
    if (const auto* k = header->signer_pubkey->bytes_payload(); k && k->size() == 32) {
      signer.emplace();
      std::copy(k->begin(), k->end(), signer->begin());
    }
  }
  if (!signer || std::find(contacts_.begin(), contacts_.end(), *signer) == contacts_.end()) {
    log_info("PT: SPEC REJECTED from {} - sender not in contacts (pubkey: {})",
             {addr(from), LogValue::of_text(or_none_text(hex_opt32(signer)))});
    return true;
  }
  if (!spec) {
    log_info("PT: SPEC REJECTED from {} - {}", {addr(from), LogValue::of_text(spec.error().text)});
    return true;
  }
  const SpecInfo& s = spec->spec;
  base::Bytes reply;
  if (pt_find_inbound(state_.inbound, s)) {
    reply = build_pt_ack(AckInfo{s.hash, kSpecIndex, s.sid}, *state_.clock);
  } else {
    log_info("PT: SPEC accepted from {} - {} packets, {} bytes",
             {addr(from), LogValue::of_unsigned(s.count), LogValue::of_unsigned(s.total)});
    reply = pt_on_spec(state_, from, s);
  }
  send_datagram(reply, from);
  return true;
}

bool run_until(base::ManualClock& clock, std::span<TestPeer* const> peers, const std::function<bool()>& done,
               std::chrono::nanoseconds step, int max_steps) {
  for (int steps = 0;; ++steps) {
    for (;;) {
      std::size_t handled = 0;
      for (TestPeer* p : peers) handled += p->poll(64);
      if (handled == 0) break;
    }
    if (done()) return true;
    if (steps == max_steps) return false;
    clock.advance(step);
    for (TestPeer* p : peers) p->tick();
  }
}

}  // namespace qorvat::network::pt::testing
