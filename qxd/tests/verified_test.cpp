/*
 * Builds small signed and unsigned documents and checks what the verified read accepts, which
 * error comes first when several checks could fail, and that it agrees with the step-by-step
 * reference. The signed_doc and layouts helpers supply most of the documents; the tests then
 * change bytes in copies to see which check notices. The later tests go on to the typed section
 * readers, which look a section up by name and report failures as schema errors.
 */
#include "qxd/verified.hpp"

#include <gtest/gtest.h>

#include "allocation_watch.hpp"
#include "qxd/builder.hpp"
#include "qxd/hash_slots.hpp"
#include "qxd/signatures.hpp"
#include "qxd/signing.hpp"
#include "signing_doubles.hpp"
#include "test_util.hpp"
#include "verified_reference.hpp"

namespace qxd {
namespace {

using testing::FullKeySet;
using testing::filled;

using C = TypeConstraint::Code;

// Names the section and fields that add_msg writes, in the same order; the two have to change
// together, since the tests compare the fields read as a whole list.
SectionSchema msg_schema() {
  return SectionSchema{"msg", {{"txt", C::Utf8Text, true}, {"idx", C::AnyUnsigned, true}}, std::nullopt};
}

// Callers vary idx to tell apart sections that share the name "msg", and the returned builder lets
// calls be chained.
QxdBuilder& add_msg(QxdBuilder& b, std::uint8_t idx = 4) {
  return b.add_section_fields("msg", {{"txt", QxdType::x("hello")}, {"idx", QxdType::u3(idx)}});
}

// A document signed through the builders' pattern, with `installed` as this
// device's key set: its own mask when it is the signer, else Ed25519 alone.
base::Bytes signed_doc(const DeviceKeys& installed, const std::array<std::uint8_t, 32>& signer, std::uint8_t seed) {
  // The mask fixes the egg slots before signing, so it must suit what the signer will fill in:
  // mask 3 of the full key set gives two eggs, mask 1 gives one.
  const std::uint16_t mask = signer == installed.ed25519_public_key() ? egg_scheme_mask(installed) : 1;
  QxdBuilder b;
  b.with_eggs(QxdType::bytes(Kind::ke, base::Bytes(signer.begin(), signer.end())), egg_slots_for_mask(mask));
  add_msg(b).add_section_fields("pad", {{"fill", QxdType::v(0, base::Bytes(700, 0x61))}});
  auto doc = b.build().value();
  // The seed must be the one that the signer's key comes from, such as 3 for FullKeySet(3);
  // nothing here checks that the two belong together.
  auto signed_bytes = sign_qxd_document(std::move(doc), signer, filled(seed), &installed);
  EXPECT_TRUE(signed_bytes) << signed_bytes.error();
  // A failed signing is reported by the expectation above and yields an empty document, so the
  // caller goes on to fail its own checks.
  return signed_bytes.value_or(base::Bytes{});
}

TEST(VerifiedReading, EndToEndWithAndWithoutPin) {
  FullKeySet full(3);
  testing::Ed25519OnlyKeys ed_only(5);
  // This key comes from seed 9 and belongs to neither key set, which makes it a signer other than
  // the installed device.
  const auto own = primitives::Ed25519KeyPair::from_seed(filled(9)).public_key();
  struct Case {
    const DeviceKeys* installed;
    std::array<std::uint8_t, 32> signer;
    std::uint8_t seed;
    std::size_t eggs;
  };
  const Case cases[] = {
      {&full, full.ed25519_public_key(), 3, 2},  // mask 3
      {&ed_only, ed_only.ed25519_public_key(), 5, 1},
      {&full, own, 9, 1},  // mask 1: the signer is not the installed device
  };
  for (const auto& c : cases) {
    auto doc = signed_doc(*c.installed, c.signer, c.seed);
    auto slot = locate_signature_slot(doc).value();
    EXPECT_EQ(parse_egg_list(base::ByteView(doc).subspan(slot.offset, slot.len))->size(), c.eggs);
    // A correct pin must change nothing: both rounds expect the same key and the same section
    // fields.
    for (const PinnedKey& pin : {PinnedKey{}, PinnedKey{c.signer}}) {
      auto h = parse_verified_header(doc, pin);
      ASSERT_TRUE(h) << h.error();
      EXPECT_EQ(h->signer_pubkey, QxdType::bytes(Kind::ke, base::Bytes(c.signer.begin(), c.signer.end())));
      auto s = read_typed_section(msg_schema(), doc, pin);
      ASSERT_TRUE(s) << s.error().display();
      EXPECT_EQ(s->fields, (std::vector<QxdField>{{"txt", {QxdType::x("hello")}}, {"idx", {QxdType::u3(4)}}}));
    }
    // Picks a real key that did not sign this document. In the third case the signer is own
    // itself, so the full set's key stands in.
    auto other = own == c.signer ? full.ed25519_public_key() : own;
    EXPECT_EQ(parse_verified_header(doc, PinnedKey{other}).error(), "untrusted signer");
  }
}

// The header is read where it lies, its digests and the signature check take its
// slots and eggs: nothing is copied or allocated, for one egg or two.
TEST(VerifiedReading, CheckingAReadHeaderAllocatesNothing) {
  FullKeySet full(3);
  testing::Ed25519OnlyKeys ed_only(5);
  // The casts give both list elements one type, which the loop over a braced list needs.
  for (const DeviceKeys* keys : {static_cast<const DeviceKeys*>(&full), static_cast<const DeviceKeys*>(&ed_only)}) {
    const auto doc = signed_doc(*keys, keys->ed25519_public_key(), keys == &full ? 3 : 5);
    // The watch starts after signing, whose allocations would otherwise count, and is read before
    // the whole-document hash is computed again below.
    testing::AllocationWatch watch;
    const auto header = QxdHeader::parse(doc).value();
    auto provenance = compute_provenance_hash(doc, header);
    auto verdict = verify_qxd_signature(doc, header);
    auto verified = parse_verified_header(doc, keys->ed25519_public_key());
    EXPECT_EQ(watch.count(), 0u);
    ASSERT_TRUE(verified) << verified.error();
    ASSERT_TRUE(provenance) << provenance.error();
    // The digest taken with the parsed header must equal the one that finds its slots from the
    // bytes alone.
    EXPECT_EQ(*provenance, compute_provenance_hash(doc).value());
    ASSERT_TRUE(verdict) << verdict.error();
    EXPECT_TRUE(*verdict);
  }
}

TEST(VerifiedReading, EveryByteOutsideTheEggListIsCovered) {
  FullKeySet keys(3);
  auto doc = signed_doc(keys, keys.ed25519_public_key(), 3);
  // The untouched document has to pass first, or the refusals below would prove nothing about the
  // changed byte.
  ASSERT_TRUE(parse_verified_header(doc));
  auto slot = locate_signature_slot(doc).value();
  for (std::size_t i = 0; i < doc.size(); ++i) {
    // The egg list is skipped because its bytes are not all checked by this read; one byte inside
    // it is tried separately after the loop.
    if (i >= slot.offset && i < slot.offset + slot.len) continue;
    auto changed = doc;
    changed[i] ^= 0x01;
    ASSERT_FALSE(parse_verified_header(changed)) << "byte " << i;
  }
  // Inside the list only the anchor is checked here.
  auto changed = doc;
  changed[slot.offset + 1 + 5] ^= 1;  // first byte of the Ed25519 egg
  // The error is the signature's and not the hash's: the provenance hash leaves the egg list out,
  // so it still matches.
  EXPECT_EQ(parse_verified_header(changed).error(), "bad signature");
}

// Walks through the checks in the order in which they can fail, changing one thing at a time and
// matching the exact error text.
TEST(VerifiedReading, CheckOrderAndUnsignedDocuments) {
  QxdBuilder plain;
  add_msg(plain);
  auto doc = plain.build().value();
  auto h = parse_verified_header(doc);
  ASSERT_TRUE(h) << h.error();
  EXPECT_FALSE(h->signer_pubkey);
  // Both hashes hold here; the pin alone makes the difference, because an unsigned document can't
  // show who made it.
  EXPECT_EQ(parse_verified_header(doc, PinnedKey{filled(1)}).error(),
            "expected a signed document from a pinned signer, got an unsigned one");

  auto changed = doc;
  // The change lies near the end, well behind the header, so parsing still succeeds and the hash
  // comparison is what refuses it.
  changed[changed.size() - 2] ^= 1;
  EXPECT_EQ(parse_verified_header(changed).error(), "File has been modified - provenance hash does not match content");
  auto hb = QxdHeader::parse(doc)->rolling_hash;
  // The search below goes through this value, so it must be present before it is used.
  ASSERT_TRUE(hb);
  // A changed hb payload leaves hp matching and fails the rolling check.
  auto at = std::search(doc.begin(), doc.end(), hb->bytes_payload()->begin(), hb->bytes_payload()->end()) - doc.begin();
  changed = doc;
  changed[static_cast<std::size_t>(at)] ^= 1;
  EXPECT_EQ(parse_verified_header(changed).error(), "Rolling hash verification failed: file has been modified");

  // No hb at all: accepted once hp matches.
  QxdBuilder bare;
  bare.add_rolling_hash = false;
  add_msg(bare);
  const auto bare_doc = bare.build().value();
  EXPECT_TRUE(parse_verified_header(bare_doc));

  // A key without a signature: the unsigned path, and the key is not handed on.
  QxdBuilder keyed;
  keyed.add_rolling_hash = false;
  // The member is set directly, without with_signer, so that a key is written with no signature
  // beside it.
  keyed.signer_pubkey = QxdType::bytes(Kind::ke, base::Bytes(32, 5));
  add_msg(keyed);
  const auto keyed_doc = keyed.build().value();
  auto kh = parse_verified_header(keyed_doc);
  ASSERT_TRUE(kh) << kh.error();
  // Handing the key on would let a caller take an unproven name for a checked signer.
  EXPECT_FALSE(kh->signer_pubkey);

  // A signed document whose hp no longer matches fails there, before its signature.
  FullKeySet keys(3);
  auto sdoc = signed_doc(keys, keys.ed25519_public_key(), 3);
  sdoc[sdoc.size() - 2] ^= 1;
  EXPECT_EQ(parse_verified_header(sdoc).error(), "File has been modified - provenance hash does not match content");
}

// Documents whose header puts the slots where the locators do and do not look.
std::vector<std::pair<const char*, base::Bytes>> layouts() {
  FullKeySet keys(3);
  std::vector<std::pair<const char*, base::Bytes>> out;
  out.emplace_back("egg-signed", signed_doc(keys, keys.ed25519_public_key(), 3));
  {
    const auto pair = primitives::Ed25519KeyPair::from_seed(filled(4));
    QxdBuilder b;
    b.with_signer(QxdType::bytes(Kind::ke, base::Bytes(pair.public_key().begin(), pair.public_key().end())));
    add_msg(b);
    // The built bytes are stored without a call to sign_qxd_document, so the signature slot keeps
    // whatever the builder put there.
    out.emplace_back("plain ge, unsigned", b.build().value());
  }
  {
    QxdBuilder b;
    add_msg(b);
    out.emplace_back("unsigned with hb", b.build().value());
  }
  {
    QxdBuilder b;
    b.add_rolling_hash = false;
    b.signer_pubkey = QxdType::bytes(Kind::ke, base::Bytes(32, 5));
    add_msg(b);
    out.emplace_back("key without signature", b.build().value());
  }
  return out;
}

TEST(VerifiedReading, TheHeaderRecordsWhereTheLocatorsFindItsSlots) {
  for (const auto& [name, doc] : layouts()) {
    auto h = QxdHeader::parse(doc);
    ASSERT_TRUE(h) << name << ": " << h.error();
    EXPECT_EQ(h->slots.provenance, locate_hash_slot(doc).value()) << name;
    // Not each layout has a key or a signature. Where a locator finds nothing, the header's slot
    // is left unchecked.
    if (auto key = locate_signer_key(doc)) {
      EXPECT_EQ(h->slots.signer_key, *key) << name;
    }
    if (auto sig = locate_signature_slot(doc)) {
      EXPECT_EQ(h->slots.signature, *sig) << name;
    }
    if (h->rolling_hash) {
      ASSERT_TRUE(h->slots.rolling) << name;
      EXPECT_EQ(h->slots.rolling->len, h->rolling_hash->bytes_payload()->size()) << name;
      // The rolling slot is checked through its content: the bytes at the recorded offset must be
      // the payload that the header parsed.
      const auto stored = base::ByteView(doc).subspan(h->slots.rolling->offset, h->slots.rolling->len);
      EXPECT_TRUE(std::ranges::equal(stored, h->rolling_hash->payload())) << name;
    }
  }
}

// Reading the header once gives what finding every slot again gives, error for
// error, over every single-byte change of each header (and a few bytes past it).
TEST(VerifiedReading, ReadOnceAgreesWithTheSlotLocators) {
  // No layout is signed with the key from seed 8, so as a pin it stands for a stranger.
  const auto other = primitives::Ed25519KeyPair::from_seed(filled(8)).public_key();
  for (const auto& [name, doc] : layouts()) {
    const std::size_t header_end = static_cast<std::size_t>(QxdHeader::parse(doc)->header_length);
    auto key = read_signer_pubkey(doc);
    std::vector<PinnedKey> pins{PinnedKey{}, PinnedKey{other}};
    // The document's own key joins the pins where one can be read, so changes are also tried
    // against a pin that matched before.
    if (key) pins.push_back(PinnedKey{*key});
    // The bound covers the header and up to eight bytes after it, cut to the document's size so
    // that the index stays inside.
    for (std::size_t i = 0; i < std::min(doc.size(), header_end + 8); ++i) {
      // The three masks flip the lowest bit, the highest bit and all bits: 0x41 becomes 0x40, 0xC1
      // and 0xBE.
      for (std::uint8_t flip : {0x01, 0x80, 0xFF}) {
        auto changed = doc;
        changed[i] ^= flip;
        for (const PinnedKey& pin : pins) {
          auto want = testing::reference_verified(changed, pin);
          auto got = testing::verified_verdict(changed, pin);
          // Agreement on success or failure is asserted first, because the lines below read the
          // value or the error of both results and may do so just when they agree.
          ASSERT_EQ(got.has_value(), want.has_value()) << name << " byte " << i << ": " << (want ? "" : want.error());
          if (want) {
            EXPECT_EQ(*got, *want) << name << " byte " << i;
          } else {
            EXPECT_EQ(got.error(), want.error()) << name << " byte " << i;
          }
        }
      }
    }
    // The unchanged document is compared too, again under all the pins.
    for (const PinnedKey& pin : pins) EXPECT_EQ(testing::verified_verdict(doc, pin), testing::reference_verified(doc, pin)) << name;
  }
}

TEST(VerifiedReading, TwoSignerKeysAreRefused) {
  // A document signed by A that also names B later in its header.
  FullKeySet keys(3);
  auto a = keys.ed25519_public_key();
  auto b = primitives::Ed25519KeyPair::from_seed(filled(9)).public_key();
  QxdBuilder builder;
  builder.with_eggs(QxdType::bytes(Kind::ke, base::Bytes(a.begin(), a.end())), egg_slots_for_mask(egg_scheme_mask(keys)));
  builder.header_fields.push_back(QxdField{"x", {}});
  add_msg(builder);
  auto doc = builder.build().value();
  // Put B's key just before '>', then let the signer fill hp afresh: hp and the
  // signature both hold, only the header names a second key.
  auto gt = QxdHeader::parse(doc)->header_length - 1;
  base::Bytes second = QxdType::bytes(Kind::ke, base::Bytes(b.begin(), b.end())).encode();
  doc.insert(doc.begin() + static_cast<std::ptrdiff_t>(gt), second.begin(), second.end());
  // The slot is looked up after the insertion, since an offset taken earlier could point at the
  // wrong bytes.
  auto hp = locate_hash_slot(doc).value();
  std::fill_n(doc.begin() + static_cast<std::ptrdiff_t>(hp.offset), 32, 0);
  // This local hides the helper function of the same name for the rest of the test.
  auto signed_doc = sign_qxd_document(doc, a, filled(3), &keys);
  ASSERT_TRUE(signed_doc) << signed_doc.error();
  EXPECT_EQ(parse_verified_header(*signed_doc).error(), "QxdHeader: a second signer_pubkey value is refused");
  // Pinning the second key must not help: otherwise a document signed by A could pass as B's.
  EXPECT_FALSE(parse_verified_header(*signed_doc, PinnedKey{b}));
}

TEST(VerifiedReading, TypedSectionLookup) {
  QxdBuilder b;
  add_msg(b, 1);
  add_msg(b, 2);
  b.add_raw_section("raw", {1, 2, 3});
  auto doc = b.build().value();
  auto s = read_typed_section(msg_schema(), doc);
  ASSERT_TRUE(s) << s.error().display();
  // Two sections are named "msg", with idx 1 and 2; the lookup answers with the first.
  EXPECT_EQ(s->fields[1], (QxdField{"idx", {QxdType::u3(1)}}));

  auto missing = read_typed_section(SectionSchema{"nope", {}, std::nullopt}, doc);
  EXPECT_EQ(missing.error(), QxdSchemaError::custom("Section 'nope' not found in document TOC"));
  auto raw = read_typed_section(SectionSchema{"raw", {}, std::nullopt}, doc);
  // The raw section is found by name but starts with byte 1 instead of '[', so the failure comes
  // from decoding and not from the lookup.
  EXPECT_EQ(raw.error().display(), "Expected '[' to start section, found Some(1)");

  // The finder tells an absent section from a broken one without reading texts.
  auto absent = find_typed_section(SectionSchema{"nope", {}, std::nullopt}, doc);
  // The result has two layers: the outer one says whether the search worked, the inner one whether
  // the section exists. An absent section is therefore a success holding nothing.
  ASSERT_TRUE(absent);
  EXPECT_FALSE(*absent);
  auto present = find_typed_section(msg_schema(), doc);
  ASSERT_TRUE(present && *present);
  EXPECT_EQ((*present)->fields[1], (QxdField{"idx", {QxdType::u3(1)}}));
  EXPECT_EQ(find_typed_section(SectionSchema{"raw", {}, std::nullopt}, doc).error(), raw.error());

  // Entries written as stored may point anywhere; the hashes still cover them.
  QxdBuilder ghosts;
  // The first value is taken as the offset and the second as the size, giving the range
  // 10000..10005, far beyond the document.
  ghosts.header_fields.push_back(QxdField{"ghost", {QxdType::o(10000), QxdType::b(5), QxdType::n(1)}});
  // An offset of 2^64 - 1 plus size 2 would wrap round to 1 and look in bounds, so the sum must be
  // tested for overflow before it is compared with the document's size.
  ghosts.header_fields.push_back(QxdField{"wrap", {QxdType::o(~0ull), QxdType::b(2), QxdType::n(1)}});
  auto gdoc = ghosts.build().value();
  EXPECT_EQ(read_typed_section(SectionSchema{"ghost", {}, std::nullopt}, gdoc).error().display(),
            "Section 'ghost' byte range 10000..10005 out of bounds (document is " + std::to_string(gdoc.size()) +
                " bytes)");
  EXPECT_EQ(read_typed_section(SectionSchema{"wrap", {}, std::nullopt}, gdoc).error().display(),
            "Section 'wrap' byte range overflows (offset 18446744073709551615 + size 2)");
}

TEST(VerifiedReading, ErrorsOfTheVerifiedHeaderBecomeCustom) {
  // Three bytes are too few for a header, and the parser's text has to arrive unchanged inside the
  // schema error.
  auto r = read_typed_section(msg_schema(), base::Bytes{1, 2, 3});
  EXPECT_EQ(r.error(), QxdSchemaError::custom("Data too short for QXD header"));
}

}  // namespace
}  // namespace qxd
