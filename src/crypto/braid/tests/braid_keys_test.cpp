/*
 * Checks each derivation against a second construction from plain hashes: the table against a
 * slower reference, the seed and message hash against hand-assembled input bytes. The table is
 * also pinned to a fixed digest, which would catch a change made alike to the code and its
 * reference. Lanes come from sending_chains, so the windows are the same on each run.
 */
#include "qorvat/crypto/braid/braid_keys.hpp"

#include <gtest/gtest.h>

#include "base/encoding.hpp"
#include "braid_testing.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/crypto/hardened_hash.hpp"

namespace qorvat::crypto {
namespace {

using testing::filled;
using testing::sending_chains;

// The table as written out: every hash through the incremental hasher.
base::Bytes reference_table(const types::Lane& lane, std::span<const std::uint8_t, 32> seed) {
  base::Bytes t(kSaltTableBytes);
  const std::uint8_t* newest = lane.window.data() + types::kLaneWindowBytes - 32;
  for (int i = 0; i < 32; ++i) t[i] = seed[i] ^ newest[i];
  // Returns a view of the live table, not a copy, so the mixing below sees blocks already
  // rewritten in the same pass, as salt_table does.
  auto block = [&](std::size_t k) { return base::ByteView(t.data() + 32 * k, 32); };
  for (std::size_t k = 1; k < kSaltBlocks; ++k) {
    const auto d = primitives::Blake3().update(block(k - 1)).finalize();
    std::copy(d.begin(), d.end(), t.begin() + 32 * k);
  }
  for (int pass = 0; pass < 3; ++pass) {
    for (std::size_t j = 1; j < kSaltBlocks; ++j) {
      // The bytes are promoted to int before shifting. Only the top one is cast to unsigned,
      // because a value of 0x80 or more shifted by 24 would reach the sign bit.
      const std::uint32_t w = t[32 * j] | t[32 * j + 1] << 8 | t[32 * j + 2] << 16 | std::uint32_t{t[32 * j + 3]} << 24;
      const auto d = primitives::Blake3().update(block(j - 1)).update(block(w % j)).finalize();
      std::copy(d.begin(), d.end(), t.begin() + 32 * j);
    }
  }
  return t;
}

TEST(BraidKeys, SaltTableAsSpecifiedAndPinned) {
  const auto c = sending_chains(3);
  const types::Lane& lane = c.lanes[0];
  const auto seed = filled(0xC3);
  const auto table = salt_table(lane, seed);
  // Fatal on failure, since the loop below indexes the table directly.
  ASSERT_EQ(table.size(), kSaltTableBytes);
  EXPECT_TRUE(std::ranges::equal(table, reference_table(lane, seed)));
  // Block 0 is untouched by the mixing: the seed XOR the newest key.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(table[i], seed[i] ^ newest_key(lane)[i]);
  // Fixed once: the digest of this table.
  EXPECT_EQ(base::to_hex(primitives::blake3(table)),
            "375b45579fdad547b52fcc0b2fda8c815ff14a571272628098cde159bdb846ce");
}

TEST(BraidKeys, SaltSeedCoversTheIdentAndTheTwelveNewestKeysOnly) {
  const auto c = sending_chains(2);
  const types::Lane& lane = c.lanes[0];
  const base::Bytes ident = {4, 5, 6};
  base::ByteWriter w;
  // Byte 500 * 32 = 16,000 is where key 500 starts; the 384 bytes from there run to the window's
  // end.
  w.text("QORVAT_SALT_v").u8(1).bytes(ident).bytes(base::ByteView(lane.window.data() + 500 * 32, 12 * 32));
  const auto salt_hash = primitives::blake3(w.view());
  EXPECT_TRUE(std::ranges::equal(salt_seed(lane, ident).span(), hardened_hash(salt_hash)));

  // An empty ident still salts with the tag and the keys.
  base::ByteWriter e;
  e.text("QORVAT_SALT_v").u8(1).bytes(base::ByteView(lane.window.data() + 500 * 32, 12 * 32));
  EXPECT_TRUE(std::ranges::equal(salt_seed(lane, {}).span(), hardened_hash(primitives::blake3(e.view()))));

  struct Case {
    const char* what;
    // An offset in bytes, not a key number: 499 * 32 = 15,968 lies just before the salted range,
    // 500 * 32 + 7 = 16,007 inside its first key, and 511 * 32 + 31 = 16,383 is the window's last
    // byte.
    std::size_t byte;  // flipped in the window
    bool changes;
  } cases[] = {{"key 499", 499 * 32, false}, {"key 500", 500 * 32 + 7, true}, {"key 511", 511 * 32 + 31, true}};
  for (const auto& t : cases) {
    // Each case flips one bit in a fresh copy, so the cases do not add up.
    types::Lane changed = lane;
    changed.window[t.byte] ^= 1;
    EXPECT_EQ(!(salt_seed(changed, ident) == salt_seed(lane, ident)), t.changes) << t.what;
  }
}

TEST(BraidKeys, KeyNonceAndMessageHash) {
  const auto c = sending_chains(1);
  const types::Lane& lane = c.lanes[0];
  // Passes the context string itself, where message_key uses the prepared context; both must
  // derive the same key.
  EXPECT_TRUE(std::ranges::equal(message_key(lane).span(),
                                 primitives::blake3_derive_key("qorvat.chain.xchacha.v1", newest_key(lane)).span()));

  std::uint8_t t[8];
  base::store_u64_le(t, static_cast<std::uint64_t>(std::int64_t{-7}));
  const auto h = primitives::blake3(t);
  const auto nonce = message_nonce(-7);
  // The range is the nonce's length, so only the first 24 of the digest's 32 bytes are compared.
  EXPECT_TRUE(std::equal(nonce.begin(), nonce.end(), h.begin()));

  base::ByteWriter w;
  // The little-endian 9 at the end takes eight bytes, like the time in message_hash.
  w.text("QORVAT_MSG_HP_v").u8(2).bytes(filled(1)).bytes(filled(2)).u64_le(9);
  EXPECT_EQ(message_hash(filled(1), filled(2), 9), primitives::blake3(w.view()));
}

TEST(BraidKeys, Fingerprints) {
  const base::Bytes b = {0xAB, 0x01, 0xFF, 0x00, 0x77};
  // The fifth byte, 0x77, must not show, and the zero byte must keep both its digits.
  EXPECT_EQ(fingerprint(b), "ab01ff00");
  EXPECT_EQ(hashed_fingerprint(b), base::to_hex(base::ByteView(primitives::blake3(b)).first(4)));
}

}  // namespace
}  // namespace qorvat::crypto
