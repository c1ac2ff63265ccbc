#pragma once
// What the call engine shares with the rest of the program through the media
// slots (the datagram queue, the live peer address, the express target), and
// the arithmetic of its timelines: Orven ticks against 48 kHz samples, in 128
// bits (ticks × 48,000 overflows 64), and the one saturating float-to-int.

#include <cmath>
#include <concepts>
#include <functional>
#include <cstdint>
#include <limits>
#include <optional>

#include "base/bytes.hpp"
#include "qorvat/wave/media_slots.hpp"

namespace qorvat::wave {

inline constexpr std::int64_t kOrvenTicksPerSecond = 1'420'407'826;

// One datagram for the device's port and where it goes.
struct OutgoingDatagram {
  base::Bytes bytes;
  SocketAddr to;
};

// The network thread's queue of datagrams to send from the device's port:
// false (the bytes dropped) when no queue is installed or it has closed.
using DatagramSend = std::function<bool(base::Bytes, const SocketAddr&)>;

// Queues a sealed datagram for the network thread's socket; false (the bytes
// dropped) when the queue is gone.
bool send_wave_datagram(const DatagramSend& send, base::Bytes datagram, const SocketAddr& to);
// Publishes where media goes now; an IPv4-mapped address is stored as IPv4.
void store_wave_peer_addr(MediaSlots& slots, const SocketAddr& addr);
// The address an express signal or probe named since the last take, if any.
std::optional<SocketAddr> take_express_target(MediaSlots& slots);

// round(ticks × 48,000 / ticks per second), halves up.
std::int64_t ticks_to_samples(std::int64_t ticks);
// round(samples × ticks per second / 48,000), halves up.
std::int64_t samples_to_ticks(std::int64_t samples);

// `v` rounded toward zero into T's range: NaN gives 0, anything beyond an end
// that end.
template <std::integral T>
T saturate_cast(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(v);
}

}  // namespace qorvat::wave
