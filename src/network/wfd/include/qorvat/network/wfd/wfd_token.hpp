#pragma once
// The short token a provisioned friend's device advertises over Wi-Fi Direct
// for one hour: K is BLAKE3 keyed with the friendship's seed over the token
// domain tag, the token the first 16 bytes of BLAKE3 keyed with K over the
// device key and the hour number (little-endian).

#include <array>
#include <cstdint>
#include <span>

namespace qorvat::network {

using WfdTokenBytes = std::array<std::uint8_t, 16>;

// 3600 s of Orven ticks: the hour number is Orven time divided by it.
inline constexpr std::int64_t kWfdHourTicks = 5'113'468'173'600;

WfdTokenBytes wfd_token(std::span<const std::uint8_t, 32> seed, std::span<const std::uint8_t, 32> device_key,
                        std::uint64_t hour);

}  // namespace qorvat::network
