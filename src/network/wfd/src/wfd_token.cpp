/*
 * Derives the token in two keyed BLAKE3 steps, so equal seed, device key and hour always give the
 * same 16 bytes.
 */
#include "qorvat/network/wfd/wfd_token.hpp"

#include <algorithm>

#include "base/secret.hpp"
#include "primitives/blake3.hpp"

namespace qorvat::network {

WfdTokenBytes wfd_token(std::span<const std::uint8_t, 32> seed, std::span<const std::uint8_t, 32> device_key,
                        std::uint64_t hour) {
  static constexpr std::uint8_t kTag[] = {'Q', 'O', 'R', 'V', 'A', 'T', '_', 'W', 'F', 'D', '_',
                                          'T', 'O', 'K', 'E', 'N', '_', 'v', 1};
  std::array<std::uint8_t, 32> k = primitives::blake3_keyed(seed, base::ByteView(kTag, sizeof kTag));
  std::array<std::uint8_t, 40> input{};
  std::ranges::copy(device_key, input.begin());
  // Shifting out one byte at a time gives the same input on machines of either byte order: hour
  // 258 becomes 2, 1 and six zeros.
  for (int i = 0; i < 8; ++i) input[32 + i] = static_cast<std::uint8_t>(hour >> (8 * i));
  const std::array<std::uint8_t, 32> full = primitives::blake3_keyed(k, input);
  base::wipe(k);
  WfdTokenBytes token{};
  std::copy_n(full.begin(), token.size(), token.begin());
  return token;
}

}  // namespace qorvat::network
