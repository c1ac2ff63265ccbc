/*
 * Applies seeded faults on the way through a wrapped socket. Outgoing datagrams are dropped, held
 * or doubled as they are sent; incoming ones are pulled in bulk into a queue, where the faults are
 * applied before the caller sees them. Both directions draw from one generator, so the order of
 * sends and receives is part of what a seed reproduces.
 */
#include "qorvat/network/pt/testing/lossy_socket.hpp"

#include <algorithm>
#include <array>

#include "qorvat/network/pt/testing/seeded_random.hpp"

namespace qorvat::network::pt::testing {

double LossySocket::draw() {
  // The top 53 bits scaled by 2^-53 give a value in [0, 1), so a rate of 0 never hits and a rate
  // of 1 always does.
  return static_cast<double>(splitmix64(rng_) >> 11) * 0x1.0p-53;
}

std::expected<void, std::error_code> LossySocket::send_to(base::ByteView bytes, const SocketAddr& to) {
  const LossRules& r = outgoing;
  if ((r.drop_if && r.drop_if(bytes, to)) || draw() < r.drop) {
    ++sent_counts.dropped;
    return {};
  }
  // One datagram is held at a time; it leaves after the next one sent, or at the next try_receive.
  if (!held_out_ && draw() < r.reorder) {
    ++sent_counts.reordered;
    held_out_ = Held{base::Bytes(bytes.begin(), bytes.end()), to};
    return {};
  }
  auto sent = inner_.send_to(bytes, to);
  if (!sent) return sent;
  if (draw() < r.duplicate) {
    ++sent_counts.duplicated;
    (void)inner_.send_to(bytes, to);
  }
  flush();
  return sent;
}

void LossySocket::flush() {
  if (!held_out_) return;
  Held h = std::move(*held_out_);
  held_out_.reset();
  (void)inner_.send_to(h.bytes, h.addr);
}

void LossySocket::pull() {
  std::array<std::uint8_t, 65536> buf;
  const LossRules& r = incoming;
  for (;;) {
    auto got = inner_.try_receive(buf);
    if (!got) return;
    Held h{base::Bytes(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(got->size)), got->from};
    if ((r.drop_if && r.drop_if(h.bytes, h.addr)) || draw() < r.drop) {
      ++received_counts.dropped;
      continue;
    }
    if (draw() < r.duplicate) {
      ++received_counts.duplicated;
      in_.push_back(h);
    }
    if (!in_.empty() && draw() < r.reorder) {
      // Ahead of a datagram that arrived earlier.
      ++received_counts.reordered;
      // `back` runs from 0 to min(size, 8) - 1, so the insertion point stays inside the queue.
      // With 3 queued and a draw of 0.5, back is 1 and the datagram goes in ahead of the last two.
      const auto back = static_cast<std::size_t>(draw() * static_cast<double>(std::min<std::size_t>(in_.size(), 8)));
      in_.insert(in_.end() - static_cast<std::ptrdiff_t>(back) - 1, std::move(h));
    } else {
      in_.push_back(std::move(h));
    }
  }
}

std::expected<udp::Received, std::error_code> LossySocket::try_receive(std::span<std::uint8_t> buffer) {
  // Without this, a caller that stops sending and waits for an answer would leave its held
  // datagram unsent.
  flush();
  if (in_.empty()) pull();
  if (in_.empty()) return std::unexpected(std::make_error_code(std::errc::operation_would_block));
  Held h = std::move(in_.front());
  in_.pop_front();
  const std::size_t n = std::min(buffer.size(), h.bytes.size());
  std::copy_n(h.bytes.begin(), n, buffer.begin());
  return udp::Received{n, h.addr};
}

}  // namespace qorvat::network::pt::testing
