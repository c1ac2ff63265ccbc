/*
 * Turns 32-byte values into readable words and into keyed tags for short-range pairing. The name
 * functions reduce a hash to two words, while the pairing phrase carries a whole masked value. The
 * tag functions share one keyed hash and differ in context string and output length.
 */
#include <algorithm>
#include <string_view>

#include "base/bytes.hpp"
#include "primitives/blake3.hpp"
#include "zemk/pair.hpp"
#include "zove/words.hpp"

namespace zemk {
namespace {

// The first factor is widened so that the product is computed in 64 bits.
constexpr std::uint64_t kTwoWordRange = std::uint64_t{zove::kRadix} * zove::kRadix;

// Two words from the first 8 bytes (little-endian) of a hash.
std::string two_words(const primitives::Blake3Digest& h) {
  // The quotient picks the first word and the remainder the second, both below kRadix. If o is 2 *
  // kRadix + 5, the words have indexes 2 and 5.
  const std::uint64_t o = base::load_u64_le(h.data()) % kTwoWordRange;
  std::string out;
  zove::append_capitalised_word(out, static_cast<std::uint32_t>(o / zove::kRadix));
  zove::append_capitalised_word(out, static_cast<std::uint32_t>(o % zove::kRadix));
  return out;
}

// The keyed hash under a key derived from `material`, of data || number (u64 LE).
primitives::Blake3Digest tag(std::string_view context, Bytes32View material, Bytes32View data,
                             std::uint64_t number) {
  const base::Secret<32> key = primitives::blake3_derive_key(context, material);
  // A fixed byte order gives the same tag on every platform.
  std::array<std::uint8_t, 8> n;
  base::store_u64_le(n.data(), number);
  return primitives::Blake3::keyed(key.span()).update(data).update(n).finalize();
}

}  // namespace

std::string pair_words(Bytes32View value, Bytes32View material) {
  const base::Secret<32> key = primitives::blake3_derive_key("qorvat pair words v1", material);
  std::array<std::uint8_t, 32> n;
  // XOR with the derived key can be undone by whoever holds the same material.
  for (std::size_t i = 0; i < n.size(); ++i) n[i] = value[i] ^ key[i];
  const std::string phrase = zove::words_from_bytes(n);
  const std::size_t count = zove::count_capitalised_words(phrase);
  std::string out;
  // Short phrases are filled up in front with the zero word, like leading zeros in a number, so
  // the value stays the same.
  for (std::size_t i = count; i < kPairWordCount; ++i) out.append(zove::zero_word());
  out.append(phrase);
  return out;
}

std::string pseudonym_words(Bytes32View value) {
  return two_words(primitives::Blake3().update(base::as_bytes("QORVAT_PSEUDONYM_v1")).update(value).finalize());
}

std::string device_name_words(Bytes32View a, Bytes32View b) {
  return two_words(
      primitives::Blake3().update(base::as_bytes("QORVAT_DEVICE_NAME_v1")).update(a).update(b).finalize());
}

std::array<std::uint8_t, 32> nfc_pair_tag(Bytes32View material, Bytes32View data,
                                          std::uint64_t number) {
  return tag("qorvat nfc pair v0", material, data, number);
}

std::array<std::uint8_t, 16> ble_beacon_tag(Bytes32View material, Bytes32View data,
                                            std::uint64_t number) {
  const auto full = tag("qorvat ble beacon v1", material, data, number);
  std::array<std::uint8_t, 16> out;
  // Keeps the first 16 of the 32 hash bytes.
  std::copy_n(full.begin(), out.size(), out.begin());
  return out;
}

}  // namespace zemk
