/*
 * Pins down how party ids, the strand hash and the friendship secret are derived. Expected values
 * are rebuilt from the primitives byte by byte, so a change of label, version byte, field order or
 * byte order shows up as a failure. The remaining cases cover the participant count, the cached
 * public key and the peer keys that yield no secret.
 */
#include "qorvat/types/party.hpp"

#include <gtest/gtest.h>

#include "base/encoding.hpp"
#include "chains_testing.hpp"
#include "primitives/blake3.hpp"
#include "primitives/ed25519.hpp"
#include "primitives/x25519.hpp"
#include "qorvat/crypto/hardened_hash.hpp"

namespace qorvat::types {
namespace {

using testing::filled;
using testing::key;

// The text must hold at least 64 hex digits, since 32 bytes are copied without looking at the
// length.
Id32 from_hex32(std::string_view hex) {
  const auto bytes = base::from_hex(hex).value();
  Id32 out;
  std::copy_n(bytes.begin(), 32, out.begin());
  return out;
}

TEST(Party, SiblingPartyIdComesFromTheFleetPartyId) {
  IdentityValues ids;
  EXPECT_FALSE(party_id(ids, true));
  ids.fleet_party_id = filled(0x33);
  // The version is the byte value 1, not the character '1'. With the 22 characters before it and
  // the 32 id bytes after it, 55 bytes are hashed.
  base::Bytes input = {'Q', 'O', 'R', 'V', 'A', 'T', '_', 'S', 'I', 'B', 'L', 'I', 'N', 'G', '_', 'P', 'A', 'R', 'T', 'Y', '_', 'v', 1};
  input.insert(input.end(), 32, 0x33);
  EXPECT_EQ(party_id(ids, true), primitives::blake3(input));
  EXPECT_FALSE(party_id(ids, false));  // no identity seed
}

TEST(Party, FriendPartyIdIsThePublicKeyOfTheSeedCachedUntilTheSeedChanges) {
  IdentityValues ids;
  ids.user_identity_seed = key(0x21);
  const auto a = primitives::Ed25519KeyPair::from_seed(key(0x21).span()).public_key();
  EXPECT_EQ(party_id(ids, false), a);
  ASSERT_TRUE(ids.seed_key);
  EXPECT_TRUE(ids.seed_key->seed == key(0x21));

  // The cache answers while the seed is the same one.
  ids.seed_key->public_key = filled(0xEE);
  // The derived key is a, so getting the planted value back proves that the call used the cache
  // instead of deriving again.
  EXPECT_EQ(party_id(ids, false), filled(0xEE));

  ids.user_identity_seed = key(0x22);
  const auto b = primitives::Ed25519KeyPair::from_seed(key(0x22).span()).public_key();
  EXPECT_EQ(party_id(ids, false), b);
  EXPECT_TRUE(ids.seed_key->seed == key(0x22));
  EXPECT_FALSE(party_id(ids, true));  // no fleet party id
}

// Without a sibling conversation the stored count of 7 is ignored: the answer is 1, or 0 if the
// contact's key equals the id passed in, here 32 bytes of 0x01. With one, the stored count is
// returned and the key plays no part.
TEST(Party, RemoteParticipantCount) {
  struct Case {
    const char* what;
    std::optional<Id32> sibling_conversation;
    std::uint32_t sibling_count;
    std::uint8_t identity_key;
    std::uint32_t want;
  } cases[] = {
      {"a friend", std::nullopt, 7, 0x02, 1},
      {"a friend whose key is the id", std::nullopt, 7, 0x01, 0},
      {"a sibling conversation counts its own", filled(9), 3, 0x02, 3},
      {"even when the key is the id", filled(9), 2, 0x01, 2},
  };
  for (const auto& t : cases) {
    Contact contact;
    contact.sibling_conversation_id = t.sibling_conversation;
    contact.sibling_participant_count = t.sibling_count;
    contact.identity_key = filled(t.identity_key);
    EXPECT_EQ(remote_participant_count(contact, filled(0x01)), t.want) << t.what;
  }
}

TEST(Party, StrandHashCoversTimeLengthAndBytes) {
  const base::Bytes bytes = {5, 6, 7};
  base::ByteWriter w;
  w.text("QORVAT_STRAND_v").u8(1).u64_le(0x0102030405060708).u32_le(3).bytes(bytes);
  EXPECT_EQ(strand_hash(0x0102030405060708, bytes), crypto::hardened_hash(w.view()));
  EXPECT_NE(strand_hash(1, bytes), strand_hash(2, bytes));
  // The length goes into the hash, so no bytes (length 0) and a single zero byte (length 1) have
  // different inputs.
  EXPECT_NE(strand_hash(1, {}), strand_hash(1, base::Bytes{0}));
}

TEST(Party, FriendshipDhIsTheSameFromBothSides) {
  const auto a = primitives::Ed25519KeyPair::from_seed(key(0x0A).span());
  const auto b = primitives::Ed25519KeyPair::from_seed(key(0x0B).span());
  const auto ab = friendship_dh(a.seed(), b.public_key());
  const auto ba = friendship_dh(b.seed(), a.public_key());
  ASSERT_TRUE(ab && ba);
  EXPECT_TRUE(*ab == *ba);

  // Rebuilds the secret by hand: both Ed25519 keys are converted to X25519, and the shared value
  // is hashed behind a label. In this label the version is the character '1', unlike the raw
  // version byte of the strand hash.
  const auto shared = primitives::x25519(primitives::ed25519_secret_to_x25519(a).span(),
                                         *primitives::ed25519_public_to_x25519(b.public_key()));
  const auto want =
      primitives::Blake3().update(base::as_bytes("QORVAT_FRIENDSHIP_DH_v1")).update(shared->span()).finalize();
  EXPECT_TRUE(std::ranges::equal(ab->span(), want));
  const auto c = primitives::Ed25519KeyPair::from_seed(key(0x0C).span());
  EXPECT_FALSE(*friendship_dh(a.seed(), c.public_key()) == *ab);
}

TEST(Party, FriendshipDhRefusesKeysWithoutASecret) {
  struct Case {
    const char* what;
    const char* key;
  } cases[] = {
      {"not a point (y = 2)", "0200000000000000000000000000000000000000000000000000000000000000"},
      {"the neutral point", "0100000000000000000000000000000000000000000000000000000000000000"},
      {"order 2", "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f"},
      {"order 4", "0000000000000000000000000000000000000000000000000000000000000000"},
      {"order 8", "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a"},
  };
  // Keys are little-endian y coordinates. The first lies on no curve point. The others have order
  // 1, 2, 4 and 8, and since a clamped X25519 scalar is a multiple of 8, each would give the same
  // all-zero result for every seed.
  for (const auto& t : cases) EXPECT_FALSE(friendship_dh(key(0x0A).span(), from_hex32(t.key))) << t.what;
}

}  // namespace
}  // namespace qorvat::types
