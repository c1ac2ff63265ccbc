/*
 * XORs a ChaCha20 keystream into the caller's buffer in place through libsodium, so the same call
 * made twice restores the data. The three variants differ in nonce length and counter width, and a
 * separate function derives a new 32-byte key from a key and 16 bytes of input. Nothing here
 * authenticates the data.
 */
#include "primitives/chacha20.hpp"

#include <sodium.h>

#include "sodium.hpp"

namespace primitives {

std::expected<void, std::string> chacha20_ietf_xor(ChaChaKey key,
                                                   std::span<const std::uint8_t, 12> nonce,
                                                   std::uint32_t initial_block,
                                                   std::span<std::uint8_t> data) {
  const std::uint64_t blocks = (static_cast<std::uint64_t>(data.size()) + 63) / 64;
  // The sum is taken in 64 bits, so it cannot wrap itself. Starting at block 4294967295, 64 bytes
  // still fit (the sum is exactly 2^32), while 65 bytes need two blocks and are refused before any
  // data is touched.
  if (initial_block + blocks > (std::uint64_t{1} << 32)) {
    return std::unexpected("ChaCha20: the keystream would run out (block counter wraps)");
  }
  if (data.empty()) return {};
  detail::ensure_sodium();
  crypto_stream_chacha20_ietf_xor_ic(data.data(), data.data(), data.size(), nonce.data(),
                                     initial_block, key.data());
  return {};
}

void chacha20_xor(ChaChaKey key, std::span<const std::uint8_t, 8> nonce,
                  std::uint64_t initial_block, std::span<std::uint8_t> data) {
  if (data.empty()) return;
  detail::ensure_sodium();
  crypto_stream_chacha20_xor_ic(data.data(), data.data(), data.size(), nonce.data(),
                                initial_block, key.data());
}

void xchacha20_xor(ChaChaKey key, std::span<const std::uint8_t, 24> nonce,
                   std::uint64_t initial_block, std::span<std::uint8_t> data) {
  if (data.empty()) return;
  detail::ensure_sodium();
  crypto_stream_xchacha20_xor_ic(data.data(), data.data(), data.size(), nonce.data(),
                                 initial_block, key.data());
}

base::Secret<32> hchacha20(ChaChaKey key, std::span<const std::uint8_t, 16> input) {
  detail::ensure_sodium();
  base::Secret<32> out;
  // The null last argument selects libsodium's built-in ChaCha constants.
  crypto_core_hchacha20(out.data(), input.data(), key.data(), nullptr);
  return out;
}

}  // namespace primitives
