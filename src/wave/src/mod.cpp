/*
 * Passes datagrams and addresses through to the send callback and the slots, and converts between
 * ticks and 48 kHz samples.
 */
#include "qorvat/wave/mod.hpp"

#include <utility>

namespace qorvat::wave {
namespace {

// floor((2 × n × mul + div) / (2 × div)): n × mul / div rounded, halves up.
std::int64_t scale_rounded(std::int64_t n, std::int64_t mul, std::int64_t div) {
  const __int128 num = static_cast<__int128>(n) * mul * 2 + div;
  const __int128 den = static_cast<__int128>(div) * 2;
  __int128 q = num / den;
  // Division truncates toward zero, so a negative inexact quotient is one too high for a floor.
  // For -2 × 1 / 3, num is -1 and den 6: q starts at 0 and becomes -1.
  if ((num % den != 0) && ((num < 0) != (den < 0))) --q;
  return static_cast<std::int64_t>(q);
}

}  // namespace

bool send_wave_datagram(const DatagramSend& send, base::Bytes datagram, const SocketAddr& to) {
  return send && send(std::move(datagram), to);
}

void store_wave_peer_addr(MediaSlots& slots, const SocketAddr& addr) { slots.set_live_addr(addr.normalized()); }

std::optional<SocketAddr> take_express_target(MediaSlots& slots) { return slots.take_reaim_addr(); }

std::int64_t ticks_to_samples(std::int64_t ticks) { return scale_rounded(ticks, 48'000, kOrvenTicksPerSecond); }

std::int64_t samples_to_ticks(std::int64_t samples) { return scale_rounded(samples, kOrvenTicksPerSecond, 48'000); }

}  // namespace qorvat::wave
