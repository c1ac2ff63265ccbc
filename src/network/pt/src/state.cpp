/*
 * Holds the sending side's bookkeeping: window keys, packet slices and the packets in flight.
 * InFlight keeps a live flag and last send time per index beside a queue in send order. Queue
 * entries are not removed at once but count as stale when their index is no longer live or was
 * sent again later.
 */
#include "qorvat/network/pt/state.hpp"

#include <algorithm>
#include <array>

#include "base/encoding.hpp"
#include "primitives/random.hpp"

namespace qorvat::network::pt {

// A known device keeps one key across address changes. Otherwise the normalized address serves.
WindowKey WindowKey::of(const SocketAddr& peer, const std::optional<Key32>& device_key) {
  if (device_key) return WindowKey{*device_key};
  return WindowKey{peer.normalized()};
}

std::string WindowKey::text() const {
  if (const auto* k = std::get_if<Key32>(&key)) return "device " + base::to_hex(base::ByteView(k->data(), 4));
  return std::get<SocketAddr>(key).to_text();
}

base::ByteView OutboundTransfer::packet(std::uint32_t index) const {
  // With 2500 bytes and a packet size of 1000, index 2 covers bytes 2000 to 2499 and index 3 is
  // empty. The view borrows from payload.
  const std::size_t start = std::size_t{index} * packet_size;
  if (start >= payload.size()) return {};
  const std::size_t end = std::min(payload.size(), start + packet_size);
  return base::ByteView(payload).subspan(start, end - start);
}

void InFlight::add(std::uint32_t index, Instant now) {
  if (index >= live_.size()) return;
  if (!live_[index]) {
    live_[index] = 1;
    ++live_count_;
  }
  // Sending a live index again leaves the count alone, and the new time makes its older queue
  // entry stale.
  sent_[index] = now;
  order_.push_back(InFlightPacket{index, now});
}

std::optional<Instant> InFlight::remove(std::uint32_t index) {
  if (!contains(index)) return std::nullopt;
  live_[index] = 0;
  --live_count_;
  // Stale entries are swept only when they outnumber the live ones clearly: with 10 live, once the
  // queue exceeds 84.
  if (order_.size() > 2 * live_count_ + 64) {
    std::erase_if(order_, [&](const InFlightPacket& p) { return !live_[p.index] || sent_[p.index] != p.sent; });
  }
  return sent_[index];
}

std::vector<std::uint32_t> InFlight::take_older(Instant now, Duration age) {
  std::vector<std::uint32_t> taken;
  // Stops at the first entry that is too young, which relies on add being called with times that
  // do not go backwards.
  while (!order_.empty() && now - order_.front().sent >= age) {
    const InFlightPacket p = order_.front();
    order_.pop_front();
    if (!live_[p.index] || sent_[p.index] != p.sent) continue;  // stale
    live_[p.index] = 0;
    --live_count_;
    taken.push_back(p.index);
  }
  return taken;
}

std::uint64_t draw_random_u64() {
  std::array<std::uint8_t, 8> b{};
  primitives::draw_random(b);
  std::uint64_t v = 0;
  for (auto x : b) v = (v << 8) | x;
  return v;
}

PtState::PtState(primitives::Ed25519KeyPair keys, base::Clock& c, RandomU64 r)
    : device_keys(std::move(keys)), clock(&c), random(std::move(r)) {}

// Keeps the top 53 bits, as many as a double holds exactly, and scales them into the range from 0
// up to but not including 1.
double PtState::unit_draw() { return static_cast<double>(random() >> 11) * 0x1.0p-53; }

}  // namespace qorvat::network::pt
