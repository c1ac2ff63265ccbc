// Signed documents and the small single-section documents are stored and sent:
// their bytes, with the hashes and signatures in them, are pinned by digest, and
// each one still reads back as verified.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/encoding.hpp"
#include "primitives/blake3.hpp"
#include "primitives/ed25519.hpp"
#include "qxd/builder.hpp"
#include "qxd/signatures.hpp"
#include "qxd/signing.hpp"
#include "qxd/single_section.hpp"
#include "qxd/verified.hpp"
#include "signing_doubles.hpp"
#include "test_util.hpp"

namespace qxd {
namespace {

using testing::FullKeySet;
using testing::filled;

using testing::ke_of;

// The creation time is a fixed number of ticks, not the clock, since a changing time would change
// the pinned digests on every run.
QxdBuilder frame_builder(std::int64_t ticks) {
  auto b = QxdBuilder::without_creation_time();
  b.with_creation_time(QxdType::e(OrvenTime::e6(ticks)));
  return b;
}

// All values here are constants for the same reason. Changing any of them changes the size or
// digest of the three signed documents.
void add_frame_fields(QxdBuilder& b) {
  b.add_section_fields("msg", {{"tok", QxdType::bytes(Kind::hb, base::Bytes(32, 7))},
                               {"idx", QxdType::u(99)},
                               {"sig", QxdType::bytes(Kind::gs, base::Bytes(40, 0x66))},
                               {"data", QxdType::v(0, base::Bytes(800, 0x61))}});
}

// A plain ge slot filled with the Ed25519 signature of the signed digest.
base::Bytes plain_signed_document() {
  const auto key = primitives::Ed25519KeyPair::from_seed(filled(3));
  auto b = frame_builder(11);
  b.with_signer(ke_of(key.public_key()));
  add_frame_fields(b);
  base::Bytes doc = b.build().value();
  const SlotLocation slot = locate_signature_slot(doc).value();
  // The signed digest is taken with the slot set to zeros, so the zeros are written into a copy
  // and the signature then goes into the real document.
  base::Bytes zeroed = doc;
  std::fill_n(zeroed.begin() + static_cast<std::ptrdiff_t>(slot.offset), slot.len, std::uint8_t{0});
  const auto sig = key.sign(primitives::blake3(zeroed));
  fill_signature(doc, sig).value();
  return doc;
}

base::Bytes egg_signed_with_seed() {
  const auto key = primitives::Ed25519KeyPair::from_seed(filled(4));
  auto b = frame_builder(12);
  // The slot holds one egg list of 70 bytes where the plain document has a 64-byte signature,
  // which matches the pinned sizes 1125 and 1119.
  b.with_eggs(ke_of(key.public_key()), egg_slots_for_mask(1));
  add_frame_fields(b);
  // The seed has to be the one the key pair was made from, so that the signature fits the public
  // key in the header.
  return sign_qxd_document(b.build().value(), key.public_key(), filled(4), nullptr).value();
}

base::Bytes egg_signed_with_key_set() {
  const FullKeySet keys(5);
  auto b = frame_builder(13);
  add_frame_fields(b);
  // The mask comes from the same key set that signs, so the slots reserved agree with the keys at
  // hand. The set must give the same keys and signatures on every run for the digest to hold.
  return build_signed_with_eggs(b, keys, egg_scheme_mask(keys)).value();
}

base::Bytes single_section() {
  base::Bytes fields;
  QxdField{"lvl", {QxdType::u(2)}}.encode_into(fields);
  QxdField{"msg", {QxdType::x("STORAGE: wrote {} rows")}}.encode_into(fields);
  QxdField{"val", {QxdType::u(4000)}}.encode_into(fields);
  base::Bytes out{0xEE};  // the document lies inside a larger buffer
  // The 3 is the number of fields encoded above and has to change with them. The returned offsets
  // count from the start of the document, not of the buffer, so the hashes are filled through a
  // span that skips the leading 0xEE.
  const HashSlotOffsets slots = append_single_section_document(out, 1'234'567, "log", 3, fields);
  fill_document_hashes(std::span<std::uint8_t>(out).subspan(1), slots);
  return base::Bytes(out.begin() + 1, out.end());
}

TEST(SignedPinned, DocumentBytesAreFixed) {
  struct Case {
    const char* name;
    std::function<base::Bytes()> make;
    bool is_signed;
    std::size_t size;
    const char* digest;
  };
  // A digest that no longer matches means the encoding has changed, and documents already stored
  // would differ from newly built ones.
  const Case cases[] = {
      {"plain ge signature", plain_signed_document, true, 1119, "f4f27da0e9c3da32155c897db63a28212ad587ef88b599e7df6dca76a1a4e2b4"},
      {"egg list from a seed", egg_signed_with_seed, true, 1125, "1d4bacffa9a6aecf3665023ffbdf33c7e91803443dad1c1d0694da60fe1297c4"},
      {"egg list from a key set", egg_signed_with_key_set, true, 1799, "2c6e3e9831b18555468cdab290f963a3d87551bc6a4fa5b73247f42e6f7428e4"},
      {"single section", single_section, false, 180, "18b9cc2fa3d7cc8d36e9b8dab46f5798e81e4136011d4beb9f2b100f945fcf05"},
  };
  for (const Case& c : cases) {
    const base::Bytes doc = c.make();
    EXPECT_EQ(doc.size(), c.size) << c.name;
    EXPECT_EQ(base::to_hex(primitives::blake3(doc)), c.digest) << c.name;
    // The digest only shows that the bytes are the same as before; this shows that the hashes and
    // signatures in them also verify.
    auto header = parse_verified_header(doc);
    ASSERT_TRUE(header) << c.name << ": " << header.error();
    // The single-section document carries hashes but no signer, so its header must have no key.
    EXPECT_EQ(header->signer_pubkey.has_value(), c.is_signed) << c.name;
  }
}

}  // namespace
}  // namespace qxd
