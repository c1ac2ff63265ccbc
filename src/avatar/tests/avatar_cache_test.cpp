// The seal's frame classes and its refusals, the own copy in the vault, a wall copy
// taken over, and a contact's copy in its three forms.

#include <gtest/gtest.h>

#include "avatar_testing.hpp"
#include "base/testing/bytes.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/avatar/avatar_cache.hpp"
#include "qorvat/storage/sealed_values.hpp"
#include "qxd/verified.hpp"
#include "yelb/testing/memory_vault_test.hpp"

namespace qorvat::avatar {
namespace {

using base::testing::filled;

// The opened frame of a seal, nonce and tag taken off.
base::Bytes opened_frame(base::ByteView seal, std::span<const std::uint8_t, 32> key) {
  // A seal is a 24-byte nonce followed by the ciphertext with its tag. value() throws when the
  // seal does not open, which fails the calling test.
  auto frame = storage::open_sealed_with_nonce(key, seal.first<24>(), seal.subspan(24));
  return frame.value();
}

// The frame is 'v', 'a', a class byte, the length and the payload. The length is stored as n - 1,
// little-endian, in 1, 2 or 4 bytes for classes '3', '4' and '5'. So 256 still fits one byte as
// 0xFF, 257 becomes 0x0100 and is written 00 01, and 65537 becomes 0x00010000 and is written 00 00
// 01 00. The cases sit on both sides of each class boundary.
TEST(AvatarSeal, FrameClassAndLengthByPayloadSize) {
  const auto key = filled(3);
  const struct {
    std::size_t n;
    base::Bytes head;  // class and length bytes
  } cases[] = {
      {1, {'3', 0x00}},
      {256, {'3', 0xFF}},
      {257, {'4', 0x00, 0x01}},
      {65'536, {'4', 0xFF, 0xFF}},
      {65'537, {'5', 0x00, 0x00, 0x01, 0x00}},
  };
  for (const auto& c : cases) {
    const base::Bytes payload(c.n, 0x5A);
    auto seal = seal_avatar_payload(payload, key);
    ASSERT_TRUE(seal) << c.n;
    const base::Bytes frame = opened_frame(*seal, key);
    ASSERT_GE(frame.size(), 2 + c.head.size()) << c.n;
    EXPECT_EQ(frame[0], 'v');
    EXPECT_EQ(frame[1], 'a');
    EXPECT_EQ(base::Bytes(frame.begin() + 2, frame.begin() + 2 + c.head.size()), c.head) << c.n;
    EXPECT_EQ(frame.size(), 2 + c.head.size() + c.n);
    EXPECT_EQ(storage::open_avatar_wrapper(*seal, key).value(), payload);
  }
}

TEST(AvatarSeal, RefusalsBeforeAndAfterDecryption) {
  const auto seed = filled(0x21);
  auto seal = seal_avatar_wrapper(base::Bytes{1, 2, 3}, seed).value();
  // 24 bytes of nonce, 3 for 'v', 'a' and the class, 1 length byte, 3 of payload and 16 of tag.
  EXPECT_EQ(seal.size(), 24u + 3 + 1 + 3 + 16);
  EXPECT_EQ(open_avatar_with_seed(seal, seed).value(), (base::Bytes{1, 2, 3}));
  // 39 is one byte under nonce plus tag, 24 + 16, so the length check answers before any
  // decryption.
  EXPECT_EQ(open_avatar_with_seed(base::Bytes(39, 0), seed).error(),
            "Encrypted data too short: 39 bytes (need at least 40)");
  EXPECT_TRUE(open_avatar_with_seed(seal, filled(0x22)).error().starts_with("Decryption failed: "));
  // The flipped bytes are the first and last of the nonce, the first of the ciphertext and the
  // last of the seal. A single changed bit in any of them must make the opening fail.
  for (std::size_t i : {std::size_t{0}, std::size_t{23}, std::size_t{24}, seal.size() - 1}) {
    base::Bytes flipped = seal;
    flipped[i] ^= 0x01;
    EXPECT_TRUE(open_avatar_with_seed(flipped, seed).error().starts_with("Decryption failed: ")) << i;
  }
  // Each seal draws its own nonce.
  EXPECT_NE(seal_avatar_wrapper(base::Bytes{1, 2, 3}, seed).value(), seal);
}

TEST(PublicKeyOfSeed, IsTheEd25519PublicKey) {
  const auto seed = filled(0x31);
  const auto pair = primitives::Ed25519KeyPair::from_seed(seed);
  const auto pub = public_key_of_seed(seed);
  EXPECT_TRUE(std::ranges::equal(pub, pair.public_key()));
}

// The own seed, the wall key and the signer are three different values, so a copy sealed or opened
// under the wrong one fails instead of passing by chance.
struct AvatarVaultTest : yelb::testing::MemoryVaultTest<0x6A> {
  const std::array<std::uint8_t, 32> seed = filled(0x44);
  const std::array<std::uint8_t, 32> wall_key = filled(0x45);
  const std::array<std::uint8_t, 32> signer = filled(0x46);

  // Empty when the vault has no entry for that seed; a failed vault read throws from value()
  // instead.
  std::optional<base::Bytes> stored(std::span<const std::uint8_t, 32> s) { return h.vault->get(avatar_entry(s)).value(); }
  std::size_t log_count(std::string_view message) {
    std::size_t n = 0;
    for (const auto& line : logging::read_log_texts()) n += line == message;
    return n;
  }
};

// The own copy carries no signature yet still goes through parse_verified_header, and it does
// carry a creation time. The picture opens with the seed itself, while the field helpers take
// avatar_key(seed).
TEST_F(AvatarVaultTest, TheOwnCopyIsAnUnsignedDocumentThatOpensUnderTheSeed) {
  ASSERT_TRUE(cache_avatar_in_vault(testing::kSquareAv1, seed, *h.vault));
  EXPECT_EQ(log_count("Avatar: Cached locally in vault"), 1u);
  const base::Bytes doc = stored(seed).value();
  const auto header = qxd::parse_verified_header(doc).value();
  EXPECT_FALSE(header.signer_pubkey);
  EXPECT_TRUE(header.creation_time);
  auto avatar = open_and_decode_avatar(doc, seed, system_av1_decoder());
  ASSERT_TRUE(avatar) << avatar.error().text;
  EXPECT_EQ(avatar->side, 16u);
  // No name is kept in the own copy.
  EXPECT_FALSE(open_avatar_name(doc, avatar_key(seed)));
}

// The wall document opens under the wall key, the vault copy under avatar_key(seed). The stored
// bytes must therefore differ from the wall's although the AV1 stream inside is the same.
TEST_F(AvatarVaultTest, AWallCopyIsResealedUnderTheOwnSeed) {
  const base::Bytes wall = build_signed_avatar_doc(testing::kSquareAv1, wall_key, signer, "Ana").value();
  const ServerCacheResult r = cache_server_avatar(wall, seed, wall_key, *h.vault);
  EXPECT_TRUE(r.cached);
  EXPECT_EQ(r.name, "Ana");
  const base::Bytes doc = stored(seed).value();
  EXPECT_NE(doc, wall);
  EXPECT_EQ(storage::open_avatar_wrapper(avatar_pixels_field(doc).value(), avatar_key(seed)).value(), testing::kSquareAv1);
}

// Built by hand because the two fields need different keys. Name and pixels are opened
// independently: the name is returned even though the pixels fail, and a failure leaves the vault
// without an entry.
TEST_F(AvatarVaultTest, AWallCopyWhosePixelsDoNotOpenIsNotCachedButItsNameIs) {
  // The name sealed under the wall key, the pixels under another.
  const base::Bytes pixels_seal = seal_avatar_payload(testing::kSquareAv1, filled(0x99)).value();
  const base::Bytes name_seal = seal_avatar_payload(base::as_bytes(std::string_view("Ana")), wall_key).value();
  qxd::QxdBuilder b;
  b.add_section_fields("image", {{"pixels", qxd::QxdType::v('e', pixels_seal)}, {"name", qxd::QxdType::v('e', name_seal)}});
  const ServerCacheResult r = cache_server_avatar(b.build().value(), seed, wall_key, *h.vault);
  EXPECT_FALSE(r.cached);
  EXPECT_EQ(r.name, "Ana");
  EXPECT_FALSE(stored(seed));
}

TEST_F(AvatarVaultTest, ASignedCopyWhoseBytesChangedNoLongerParses) {
  base::Bytes wall = build_signed_avatar_doc(testing::kSquareAv1, wall_key, signer, std::nullopt).value();
  ASSERT_TRUE(avatar_pixels_field(wall));
  EXPECT_FALSE(open_avatar_name(wall, wall_key));
  // One bit near the end is enough. The first read above shows that the same document parsed
  // before the change, so the error comes from the changed byte.
  wall[wall.size() - 3] ^= 0x40;
  EXPECT_TRUE(avatar_pixels_field(wall).error().starts_with("verified avatar parse: "));
}

// Contact copies of several forms are told apart by their bytes, so the scoped reader must return
// nothing for a bare AV1 frame and for an avatar document.
TEST(ScopedAvatarCopy, RoundTripsAndNothingElseReadsAsOne) {
  const ScopedAvatarCopy copy{filled(0x51), testing::kSquareAv1};
  const auto back = read_scoped_avatar_copy(encode_scoped_avatar_copy(copy));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->content_slot, copy.content_slot);
  EXPECT_EQ(back->av1, copy.av1);
  EXPECT_FALSE(read_scoped_avatar_copy(testing::kSquareAv1));
  EXPECT_FALSE(read_scoped_avatar_copy(testing::avatar_document(testing::kSquareAv1, filled(1))));
}

// The first 32 bytes of the pin are the key the documents are sealed under. Bare and scoped frames
// need no key and leave the known name alone. A document read with a pin replaces the name with
// what it yields, and that clears it when the document has no name or its fields do not open, as
// under filled(9). With a zero pin a document gives no picture and the name stays.
TEST(LoadContactAvatar, EachFormOfTheContactsCopy) {
  std::array<std::uint8_t, 64> pin{};
  std::fill(pin.begin(), pin.begin() + 32, 0x61);
  std::fill(pin.begin() + 32, pin.end(), 0x62);
  const std::array<std::uint8_t, 64> zero_pin{};
  const auto key = std::span<const std::uint8_t, 64>(pin).first<32>();
  const base::Bytes named = build_signed_avatar_doc(testing::kSquareAv1, key, filled(0x63), "Bo").value();
  const base::Bytes unnamed = build_signed_avatar_doc(testing::kSquareAv1, key, filled(0x63), std::nullopt).value();
  const struct {
    const char* what;
    std::span<const std::uint8_t, 64> pin;
    base::Bytes bytes;
    bool picture;
    std::optional<std::string> name_after;  // the slot starts as "old"
  } cases[] = {
      {"bare frame, zero pin", zero_pin, testing::kSquareAv1, true, "old"},
      {"scoped copy, zero pin", zero_pin, encode_scoped_avatar_copy({filled(1), testing::kSquareAv1}), true, "old"},
      {"document, zero pin", zero_pin, named, false, "old"},
      {"named document", pin, named, true, "Bo"},
      {"unnamed document clears the name", pin, unnamed, true, std::nullopt},
      {"wide bare frame", zero_pin, testing::kWideAv1, false, "old"},
      {"document under another key", pin, testing::avatar_document(testing::kSquareAv1, filled(9)), false,
       std::nullopt},
  };
  for (const auto& c : cases) {
    // load_contact_avatar changes the name in place, so it is set afresh for each case.
    std::optional<std::string> name = "old";
    auto picture = load_contact_avatar(c.pin, name, c.bytes);
    EXPECT_EQ(picture.has_value(), c.picture) << c.what;
    if (picture) EXPECT_EQ(picture->side, 16u) << c.what;
    EXPECT_EQ(name, c.name_after) << c.what;
  }
  logging::clear_log();
}

}  // namespace
}  // namespace qorvat::avatar
