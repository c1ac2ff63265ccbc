/*
 * Signs a 16-byte value with hash chains: the value becomes 35 base-16 digits, and each digit sets
 * how far its chain is advanced from a secret start derived by the PRF. Signing stops at the
 * digit, key generation runs all 15 steps, and recovery from a signature walks the remaining
 * steps, so the last two reach the same chain ends. Those ends are compressed into one public
 * node. Callers pass an address with its type and key pair already set, since the secret and
 * public-key addresses are derived from it.
 */
#include <array>

#include "base/secret.hpp"
#include "slh_dsa_parts.hpp"

namespace primitives::slh {
namespace {

// Applies F `steps` times, starting at chain position `start`.
Node chain(const Hasher& hs, Node x, std::uint32_t start, std::uint32_t steps, Address& adrs) {
  // The hash word records the absolute position in the chain, so a walk resumed at `start` repeats
  // the same calls as an unbroken one. The caller sets the chain word first. Zero steps return x
  // unchanged.
  for (std::uint32_t j = start; j < start + steps; ++j) {
    adrs.set_hash(j);
    x = hs.f(adrs, x.data());
  }
  return x;
}

// The message digits followed by the checksum digits.
std::array<std::uint32_t, kLen> wots_digits(const std::uint8_t* message) {
  std::array<std::uint32_t, kLen> digits{};
  base_2b(message, kLogW, std::span(digits).first(kLen1));
  std::uint32_t csum = 0;
  // Raising a message digit lowers this sum, so at least one checksum digit must fall, and chains
  // cannot be walked backwards. The largest sum is 32 * 15 = 480, which fits three digits.
  for (std::size_t i = 0; i < kLen1; ++i) csum += static_cast<std::uint32_t>(kW - 1) - digits[i];
  // Shift so the checksum fills whole bytes, most significant digit first.
  constexpr unsigned kCsumBits = kLen2 * kLogW;
  constexpr unsigned kCsumBytes = (kCsumBits + 7) / 8;
  // Twelve bits are moved up by 4 to fill two bytes: 480 = 0x1E0 becomes 0x1E00 and is read back
  // as the digits 1, 14, 0.
  csum <<= (8 - kCsumBits % 8) % 8;
  std::uint8_t bytes[kCsumBytes];
  for (unsigned i = 0; i < kCsumBytes; ++i) {
    bytes[i] = static_cast<std::uint8_t>(csum >> (8 * (kCsumBytes - 1 - i)));
  }
  base_2b(bytes, kLogW, std::span(digits).subspan(kLen1));
  return digits;
}

Address secret_address(const Address& adrs) {
  Address sk_adrs = adrs;
  sk_adrs.set_type_and_clear(AddressType::wots_prf);
  // Changing the type cleared the key pair, so it is copied back from the untouched original.
  sk_adrs.set_key_pair(adrs.key_pair());
  return sk_adrs;
}

Node compress_public_key(const Hasher& hs, const Address& adrs,
                         const std::array<std::uint8_t, kLen * kN>& ends) {
  Address pk_adrs = adrs;
  pk_adrs.set_type_and_clear(AddressType::wots_pk);
  pk_adrs.set_key_pair(adrs.key_pair());
  return hs.t(pk_adrs, ends);
}

}  // namespace

void base_2b(const std::uint8_t* in, unsigned bits, std::span<std::uint32_t> out) {
  std::size_t pos = 0;
  unsigned have = 0;
  std::uint32_t total = 0;
  const std::uint32_t mask = (1u << bits) - 1;
  for (std::uint32_t& digit : out) {
    // Unused low bits carry over to the next digit. With 12-bit digits, the bytes A1 B2 C3 give
    // 0xA1B with 4 bits left, then 0x2C3. Older bits shifted out at the top of `total` are no
    // longer needed.
    while (have < bits) {
      total = (total << 8) | in[pos++];
      have += 8;
    }
    have -= bits;
    digit = (total >> have) & mask;
  }
}

Node wots_pk_gen(const Hasher& hs, const std::uint8_t* sk_seed, Address adrs) {
  Address sk_adrs = secret_address(adrs);
  std::array<std::uint8_t, kLen * kN> ends;
  for (std::uint32_t i = 0; i < kLen; ++i) {
    sk_adrs.set_chain(i);
    Node sk = hs.prf(sk_adrs, sk_seed);
    adrs.set_chain(i);
    Node end = chain(hs, sk, 0, kW - 1, adrs);
    std::memcpy(&ends[i * kN], end.data(), kN);
    base::wipe(sk);
  }
  return compress_public_key(hs, adrs, ends);
}

void wots_sign(const Hasher& hs, const std::uint8_t* message, const std::uint8_t* sk_seed,
               Address adrs, std::uint8_t* sig) {
  const auto digits = wots_digits(message);
  Address sk_adrs = secret_address(adrs);
  for (std::uint32_t i = 0; i < kLen; ++i) {
    sk_adrs.set_chain(i);
    Node sk = hs.prf(sk_adrs, sk_seed);
    adrs.set_chain(i);
    Node value = chain(hs, sk, 0, digits[i], adrs);
    std::memcpy(sig + i * kN, value.data(), kN);
    base::wipe(sk);
  }
}

Node wots_pk_from_sig(const Hasher& hs, const std::uint8_t* sig, const std::uint8_t* message,
                      Address adrs) {
  const auto digits = wots_digits(message);
  std::array<std::uint8_t, kLen * kN> ends;
  for (std::uint32_t i = 0; i < kLen; ++i) {
    adrs.set_chain(i);
    Node start;
    std::memcpy(start.data(), sig + i * kN, kN);
    // With digit 6 the signer applied positions 0 to 5, so 6 to 14 remain here.
    Node end = chain(hs, start, digits[i], static_cast<std::uint32_t>(kW - 1) - digits[i], adrs);
    std::memcpy(&ends[i * kN], end.data(), kN);
  }
  return compress_public_key(hs, adrs, ends);
}

}  // namespace primitives::slh
