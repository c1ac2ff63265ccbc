#pragma once
// The raw ChaCha20 keystream (no authentication): the IETF form (32-bit block counter,
// 96-bit nonce), the original form (64-bit counter, 64-bit nonce), XChaCha20 (HChaCha20
// subkey, then the original form with nonce bytes 16-23) and HChaCha20 itself. Each XORs
// the keystream into `data` in place, starting at block `initial_block`.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "base/secret.hpp"

namespace primitives {

using ChaChaKey = std::span<const std::uint8_t, 32>;

// An error when the 32-bit block counter would wrap.
std::expected<void, std::string> chacha20_ietf_xor(ChaChaKey key,
                                                   std::span<const std::uint8_t, 12> nonce,
                                                   std::uint32_t initial_block,
                                                   std::span<std::uint8_t> data);
void chacha20_xor(ChaChaKey key, std::span<const std::uint8_t, 8> nonce,
                  std::uint64_t initial_block, std::span<std::uint8_t> data);
void xchacha20_xor(ChaChaKey key, std::span<const std::uint8_t, 24> nonce,
                   std::uint64_t initial_block, std::span<std::uint8_t> data);
base::Secret<32> hchacha20(ChaChaKey key, std::span<const std::uint8_t, 16> input);

}  // namespace primitives
