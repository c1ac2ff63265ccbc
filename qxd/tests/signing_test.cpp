/*
 * Builds documents with egg slots reserved, signs them through the different entry points, then
 * verifies them, reads the eggs back or compares the exact refusal text. The calls that take bytes
 * hand back a signed copy, while sign_built_document writes into the document it is given. In both
 * cases signing fills space that the build set aside, so slots and eggs have to agree in number,
 * scheme and size. A slot can be filled once; a second attempt is refused.
 */
#include "qxd/signing.hpp"

#include <gtest/gtest.h>

#include "primitives/blake3.hpp"
#include "primitives/fn_dsa.hpp"
#include "qxd/builder.hpp"
#include "qxd/header.hpp"
#include "qxd/signatures.hpp"
#include "signing_doubles.hpp"
#include "test_util.hpp"

namespace qxd {
namespace {

using testing::Ed25519OnlyKeys;
using testing::FullKeySet;
using testing::filled;

using testing::ke_of;

// Leaves the reserved eggs unsigned. An empty slot list builds too, which the layout test uses for
// mask 0.
base::Bytes built_with_eggs(const std::array<std::uint8_t, 32>& key, const std::vector<EggSlot>& slots) {
  QxdBuilder b;
  b.with_eggs(ke_of(key), slots).add_section_fields("msg", {{"txt", QxdType::x("hello")}, {"idx", QxdType::u3(4)}});
  return b.build().value();
}

TEST(EggSlots, ForMask) {
  using S = std::vector<EggSlot>;
  EXPECT_EQ(egg_slots_for_mask(0), S{});
  EXPECT_EQ(egg_slots_for_mask(1), (S{{0, 64}}));
  EXPECT_EQ(egg_slots_for_mask(2), (S{{1, 666}}));
  EXPECT_EQ(egg_slots_for_mask(3), (S{{0, 64}, {1, 666}}));
  EXPECT_EQ(egg_slots_for_mask(7), (S{{0, 64}, {1, 666}, {2, 7856}}));
  // 0xFFF9 has bit 0 set and bits 1 and 2 clear; the higher bits name no slot and are ignored.
  EXPECT_EQ(egg_slots_for_mask(0xFFF9), (S{{0, 64}}));
}

TEST(EggSlots, SchemeMaskNeverIncludesSphincs) {
  EXPECT_EQ(egg_scheme_mask(Ed25519OnlyKeys(1)), 1);
  // The bundle of this set lists three schemes, yet the mask is 3 and not 7. Asking the set for
  // bit 2 would end in base::fatal.
  EXPECT_EQ(egg_scheme_mask(FullKeySet(1)), 3);
}

TEST(EggSlots, ReservedListLayout) {
  // gm, the list's byte count as an inclusive length in the narrowest EWE, the list.
  struct Case {
    std::uint16_t mask;
    base::Bytes head;
  };
  // Each egg adds its signature size plus 5 to the stored length. Mask 1 gives 64 + 5 = 69, or
  // 0x45, in one byte; mask 7 gives 64 + 666 + 7856 + 15 = 8601, or 0x2199, which needs two bytes
  // and so the '4' form.
  const Case cases[] = {{1, {'g', 'm', '3', 0x45}}, {7, {'g', 'm', '4', 0x21, 0x99}}, {0, {'g', 'm', '3', 0x00, 0x00}}};
  for (const auto& c : cases) {
    auto doc = built_with_eggs(filled(1), egg_slots_for_mask(c.mask));
    auto slot = locate_signature_slot(doc).value();
    EXPECT_TRUE(std::equal(c.head.begin(), c.head.end(), doc.begin() + static_cast<std::ptrdiff_t>(slot.marker_pos)))
        << c.mask;
    auto list = parse_egg_list(base::ByteView(doc).subspan(slot.offset, slot.len));
    // An empty list can be reserved and located; it is the parser that refuses it.
    if (c.mask == 0) {
      EXPECT_EQ(list.error(), "egg list: no eggs");
      continue;
    }
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), egg_slots_for_mask(c.mask).size());
    EXPECT_FALSE(QxdHeader::parse(doc)->rolling_hash);
  }
}

// The builder hands back the header it wrote; signing takes the slots and eggs
// from it and gives the bytes signing the same document by walking it gives.
TEST(DocumentSigning, ABuiltDocumentIsSignedFromTheHeaderItWrote) {
  auto built = [](const DeviceKeys& keys, std::uint16_t mask) {
    QxdBuilder b;
    b.with_eggs(ke_of(keys.ed25519_public_key()), egg_slots_for_mask(mask))
        .add_section_fields("msg", {{"txt", QxdType::x("hello")}, {"idx", QxdType::u3(4)}});
    return b.build_document().value();
  };
  Ed25519OnlyKeys ed(5);
  BuiltDocument doc = built(ed, 1);
  ASSERT_TRUE(doc.header.slots.eggs);
  // Has to run before sign_built_document, which fills doc.bytes in place; afterwards this call
  // would meet a filled slot.
  const base::Bytes walked = sign_document_with_eggs(doc.bytes, ed, 1).value();
  ASSERT_TRUE(sign_built_document(doc, ed, 1));
  EXPECT_EQ(doc.bytes, walked);
  EXPECT_EQ(verify_qxd_signature(doc.bytes), true);
  // Its header still knows where the eggs lie, now filled.
  EXPECT_EQ(sign_built_document(doc, ed, 1).error(), "signature slot is already filled - file may already be signed");

  FullKeySet full(3);
  BuiltDocument both = built(full, 3);
  ASSERT_TRUE(sign_built_document(both, full, 3));
  EXPECT_EQ(verify_qxd_signature(both.bytes), true);
  const auto eggs = parse_egg_list(base::ByteView(both.bytes).subspan(both.header.slots.signature->offset,
                                                                     both.header.slots.signature->len)).value();
  // Eggs come back in slot order, so Ed25519 is at index 0 and Falcon at index 1.
  ASSERT_EQ(eggs.size(), 2u);
  EXPECT_EQ(eggs[1].scheme, scheme_falcon512);
  EXPECT_NE(eggs[1].signature, base::Bytes(eggs[1].signature.size(), 0));

  // A plain ge slot is no egg list: the walk's words.
  QxdBuilder plain;
  plain.with_signer(ke_of(ed.ed25519_public_key())).add_section_fields("msg", {{"idx", QxdType::u3(4)}});
  BuiltDocument ge = plain.build_document().value();
  EXPECT_FALSE(ge.header.slots.eggs);
  // Compares the two refusals with each other and not with a fixed text, so both paths must keep
  // the same wording.
  EXPECT_EQ(sign_built_document(ge, ed, 1).error(), sign_document_with_eggs(ge.bytes, ed, 1).error());
}

TEST(DocumentSigning, InstalledKeySetFillsEveryReservedEgg) {
  FullKeySet keys(3);
  const auto pub = keys.ed25519_public_key();
  const auto mask = egg_scheme_mask(keys);
  auto doc = built_with_eggs(pub, egg_slots_for_mask(mask));
  const auto unsigned_size = doc.size();
  EXPECT_EQ(verify_qxd_signature(doc).error(), "Signature is all zeros - file not signed");

  // The seed filled(99) does not belong to pub. The result still verifies because the installed
  // set's public key equals pub, so that set signs.
  auto signed_doc = sign_qxd_document(doc, pub, filled(99), &keys).value();
  EXPECT_EQ(signed_doc.size(), unsigned_size);
  EXPECT_EQ(verify_qxd_signature(signed_doc), true);

  auto slot = locate_signature_slot(signed_doc).value();
  auto eggs = parse_egg_list(base::ByteView(signed_doc).subspan(slot.offset, slot.len)).value();
  ASSERT_EQ(eggs.size(), 2u);
  base::Bytes zeroed = signed_doc;
  // The signed digest is BLAKE3 over the document with the egg list's bytes at zero, since a
  // signature cannot cover itself. Verifying the Falcon egg by hand needs the same zeroing first.
  std::fill_n(zeroed.begin() + static_cast<std::ptrdiff_t>(slot.offset), slot.len, 0);
  const auto digest = primitives::blake3(zeroed);
  EXPECT_TRUE(primitives::fn_dsa_verify(keys.falcon_public_key(), digest, eggs[1].signature));

  // Bytes other than the egg list are untouched, except the provenance hash that was
  // already filled by the build.
  for (std::size_t i = 0; i < doc.size(); ++i) {
    if (i >= slot.offset && i < slot.offset + slot.len) continue;
    ASSERT_EQ(doc[i], signed_doc[i]) << i;
  }

  auto twice = sign_qxd_document(signed_doc, pub, filled(99), &keys);
  EXPECT_EQ(twice.error(), "signature slot is already filled - file may already be signed");
}

TEST(DocumentSigning, SeedSignerWhenTheInstalledSetIsSomeoneElses) {
  FullKeySet installed(3);
  auto own = primitives::Ed25519KeyPair::from_seed(filled(8));
  auto doc = built_with_eggs(own.public_key(), egg_slots_for_mask(1));
  // The installed set was made from fill 3 and the document names the key of fill 8, so the seed
  // does the signing here.
  auto signed_doc = sign_qxd_document(doc, own.public_key(), filled(8), &installed).value();
  EXPECT_EQ(verify_qxd_signature(signed_doc), true);
  EXPECT_EQ(read_signer_pubkey(signed_doc).value(), own.public_key());
}

TEST(DocumentSigning, EggsMustFitTheReservedSlots) {
  auto own = primitives::Ed25519KeyPair::from_seed(filled(8));
  struct Case {
    std::vector<EggSlot> slots;
    const char* error;
  };
  // The seed signer brings one egg, scheme 0 with 64 bytes. Mask 3 reserves two slots and fails on
  // the count; mask 2 reserves one slot of another scheme; the last case has the right scheme but
  // is one byte short.
  const Case cases[] = {
      {egg_slots_for_mask(3), "signer returned 1 eggs for 2 reserved slots"},
      {egg_slots_for_mask(2), "egg (scheme 0, 64 bytes) does not fit reserved slot (scheme 1, 666 bytes)"},
      {{{0, 63}}, "egg (scheme 0, 64 bytes) does not fit reserved slot (scheme 0, 63 bytes)"},
  };
  for (const auto& c : cases) {
    auto doc = built_with_eggs(own.public_key(), c.slots);
    EXPECT_EQ(sign_qxd_document(doc, own.public_key(), filled(8), nullptr).error(), c.error);
  }

  // A key set that signs without its anchor.
  class NoAnchor : public Ed25519OnlyKeys {
   public:
    using Ed25519OnlyKeys::Ed25519OnlyKeys;
    // This egg fits the {5, 64} slot reserved below in both scheme and size, so the missing anchor
    // is the one thing left to refuse.
    EggList sign_ed25519_egg(base::ByteView) const override { return {Egg{5, base::Bytes(64, 1)}}; }
  } no_anchor(2);
  auto doc = built_with_eggs(no_anchor.ed25519_public_key(), {{5, 64}});
  EXPECT_EQ(sign_document_with_eggs(doc, no_anchor, 1).error(), "egg list must include the Ed25519 anchor");
}

TEST(DocumentSigning, PlainSlotIsNotAnEggList) {
  auto own = primitives::Ed25519KeyPair::from_seed(filled(8));
  QxdBuilder b;
  b.with_signer(ke_of(own.public_key())).add_section_fields("s", {{"a", QxdType::u3(1)}});
  auto doc = b.build().value();
  // An unsigned plain slot reads as a list without eggs, so the parser's own words follow the
  // prefix.
  EXPECT_EQ(sign_document_with_keys(doc, own).error(), "reserved slot is not an egg list: egg list: no eggs");
}

TEST(DocumentSigning, FillsAPlaceholderProvenanceHashFirst) {
  auto own = primitives::Ed25519KeyPair::from_seed(filled(8));
  auto doc = built_with_eggs(own.public_key(), egg_slots_for_mask(1));
  auto hp = locate_hash_slot(doc).value();
  // Taken before the slot is wiped, as the value that signing must put back. The hash has to be in
  // place before the digest is made, because that digest covers the hp bytes.
  const Digest32 filled = compute_provenance_hash(doc).value();
  std::fill_n(doc.begin() + static_cast<std::ptrdiff_t>(hp.offset), 32, 0);
  auto signed_doc = sign_document_with_keys(doc, own).value();
  EXPECT_TRUE(std::equal(filled.begin(), filled.end(), signed_doc.begin() + static_cast<std::ptrdiff_t>(hp.offset)));
  EXPECT_EQ(verify_qxd_signature(signed_doc), true);

  // A filled hp stays as it is, even a wrong one.
  auto odd = built_with_eggs(own.public_key(), egg_slots_for_mask(1));
  // The offset found in the first document holds here too: both are built from the same key, slots
  // and section.
  odd[hp.offset] ^= 1;
  auto signed_odd = sign_document_with_keys(odd, own).value();
  EXPECT_EQ(signed_odd[hp.offset], odd[hp.offset]);
}

}  // namespace
}  // namespace qxd
