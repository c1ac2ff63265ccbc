/*
 * Opens sealed values with fixed keys and nonces and compares results and error texts exactly.
 * seal() builds the input as nonce followed by ciphertext and tag, the form open_avatar_wrapper
 * takes whole; open_sealed_with_nonce gets the nonce apart, so its tests cut off the first 24
 * bytes. The avatar tests go through decryption first and then through the wrapper inside the
 * plaintext.
 */
#include <gtest/gtest.h>

#include "primitives/aead.hpp"
#include "qorvat/storage/sealed_values.hpp"

namespace qorvat::storage {
namespace {

const std::array<std::uint8_t, 32> kKey = {1, 2, 3};
const std::array<std::uint8_t, 24> kNonce = {9, 8, 7};

base::Bytes seal(base::ByteView plain, const std::array<std::uint8_t, 32>& key = kKey) {
  auto body = primitives::aead_seal(primitives::Aead::xchacha20_poly1305, key, kNonce, plain).value();
  base::Bytes out(kNonce.begin(), kNonce.end());
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

TEST(SealedValues, OpenWithNonceNeedsTheTag) {
  const base::Bytes plain = {'h', 'i'};
  auto sealed = seal(plain);
  const base::ByteView body = base::ByteView(sealed).subspan(24);
  EXPECT_EQ(open_sealed_with_nonce(kKey, kNonce, body), plain);
  const auto empty = seal({});
  EXPECT_EQ(open_sealed_with_nonce(kKey, kNonce, base::ByteView(empty).subspan(24)), base::Bytes{});
  // The body is 2 + 16 bytes; 15 bytes cannot even hold the tag. An empty plaintext, by contrast,
  // leaves exactly the 16 tag bytes and opens to empty bytes.
  EXPECT_FALSE(open_sealed_with_nonce(kKey, kNonce, body.first(15)));
  EXPECT_FALSE(open_sealed_with_nonce(kKey, kNonce, {}));
  auto flipped = base::Bytes(body.begin(), body.end());
  flipped.back() ^= 1;
  EXPECT_FALSE(open_sealed_with_nonce(kKey, kNonce, flipped));
}

TEST(SealedValues, AvatarWrapperErrorsAndPayloads) {
  using B = base::Bytes;
  // The plaintext is 'v', 'a', a size class character, a little-endian length and the payload.
  // Classes '3' to '6' use 1, 2, 4 and 8 length bytes, and the length is stored minus one: class
  // '4' with 2, 0 announces 3 bytes. In the error texts each unexpected byte is shown as the
  // character with that code, escaped if it does not print.
  struct Case {
    const char* what;
    B plain;
    std::expected<B, std::string> want;
  };
  const Case cases[] = {
      {"empty plaintext", {}, std::unexpected("v'a' wrapper too short")},
      {"one byte", {'v'}, std::unexpected("v'a' wrapper too short")},
      {"v then b", {'v', 'b', '3', 0}, std::unexpected("Expected v'a' wrapper, got 'v''b'")},
      {"escaped bytes", {'\n', 0x00}, std::unexpected("Expected v'a' wrapper, got '\\n''\\0'")},
      {"quote and control", {'\'', 0x85}, std::unexpected("Expected v'a' wrapper, got '\\'''\\u{85}'")},
      {"printable latin-1", {0xE9, 'a'}, std::unexpected("Expected v'a' wrapper, got '\xC3\xA9''a'")},
      {"no size class", {'v', 'a'}, std::unexpected("Empty length encoding")},
      {"class 3 without length", {'v', 'a', '3'}, std::unexpected("Truncated u8 length")},
      {"class 4 short", {'v', 'a', '4', 0}, std::unexpected("Truncated u16 length")},
      {"class 5 short", {'v', 'a', '5', 0, 0, 0}, std::unexpected("Truncated u32 length")},
      {"class 6 short", {'v', 'a', '6', 0, 0, 0, 0, 0, 0, 0}, std::unexpected("Truncated u64 length")},
      {"class 7", {'v', 'a', '7', 0}, std::unexpected("Unknown length size class: 7")},
      {"length one, no payload", {'v', 'a', '3', 0}, std::unexpected("v'a' wrapper truncated: expected 5 bytes, got 4")},
      {"length one", {'v', 'a', '3', 0, 0x42}, B{0x42}},
      {"trailing bytes ignored", {'v', 'a', '3', 1, 0x42, 0x43, 0x44}, B{0x42, 0x43}},
      {"class 4", {'v', 'a', '4', 2, 0, 1, 2, 3}, B{1, 2, 3}},
      {"class 5", {'v', 'a', '5', 0, 0, 0, 0, 7}, B{7}},
      {"class 6 of 2^64", {'v', 'a', '6', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1},
       std::unexpected("v'a' wrapper truncated: expected 18446744073709551627 bytes, got 12")},
  };
  // The last case stores 2^64 - 1, so the payload is 2^64 bytes and the total with the 11 header
  // bytes is 2^64 + 11. That sum does not fit 64 bits and must not wrap, or the 12 bytes at hand
  // could look sufficient.
  for (const auto& c : cases) {
    EXPECT_EQ(open_avatar_wrapper(seal(c.plain), kKey), c.want) << c.what;
  }
}

TEST(SealedValues, AvatarWrapperNeedsFortyBytesAndTheRightKey) {
  // One byte less than the 24-byte nonce and 16-byte tag need together, so the length is refused
  // before decryption is tried.
  const base::Bytes short_input(39, 0);
  EXPECT_EQ(open_avatar_wrapper(short_input, kKey).error(), "Encrypted data too short: 39 bytes (need at least 40)");
  const auto sealed = seal(base::Bytes{'v', 'a', '3', 0, 1});
  std::array<std::uint8_t, 32> other = kKey;
  // Differs from kKey in the last byte alone; the length is fine, so the failure comes from the
  // tag check.
  other[31] = 1;
  EXPECT_EQ(open_avatar_wrapper(sealed, other).error(), "Decryption failed: aead::Error");
  EXPECT_EQ(open_avatar_wrapper(seal({}), kKey).error(), "v'a' wrapper too short");  // exactly 40 bytes
}

}  // namespace
}  // namespace qorvat::storage
