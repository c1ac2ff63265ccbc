/*
 * Checks the two digests a document stores about itself and the functions that locate, compute and
 * fill their slots. The provenance digest sits in hp and reads the hp, hb and signature payloads
 * as zeros; the rolling digest sits in hb, right after hp, and zeroes only its own payload. So hp
 * must be settled before hb is computed, while writing hb leaves hp valid. Hand-built byte strings
 * pin slot checks and error texts, built documents show which bytes each digest covers, and a slow
 * model over a zeroed copy is compared with the real provenance digest on odd and scrambled input.
 */
#include "base/testing/bytes.hpp"
#include "qxd/hash_slots.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "base/encoding.hpp"

#include "primitives/blake3.hpp"
#include "qxd/builder.hpp"
#include "qxd/header.hpp"
#include "qxd/section.hpp"
#include "test_util.hpp"

namespace qxd {
namespace {

using base::to_hex;

using base::testing::cat;

base::Bytes magic() { return base::Bytes(std::begin(qxd_magic), std::end(qxd_magic)); }
using testing::enc;
// Holds no creation time, so the byte appended next is where the hp slot is looked for, and
// prefix().size() is that slot's position in the expected messages.
base::Bytes prefix() { return cat({magic(), enc(QxdType::z(9)), enc(QxdType::y(9)), enc(QxdType::b(0)), enc(QxdType::l(0))}); }
QxdType hash_value(Kind k, std::size_t n, std::uint8_t fill = 0) { return QxdType::bytes(k, base::Bytes(n, fill)); }

// Takes the end-of-data text from the value reader itself, so the tests below check only the lead
// that each function puts before it and stay right if the reader's wording changes.
std::string reader_eof_text() {
  base::Bytes empty;
  std::size_t pos = 0;
  return QxdType::parse(empty, pos).error().display();
}

// An unsigned document with a section holding every signature kind and a gH.
base::Bytes sample_unsigned() {
  return QxdBuilder()
      .add_section_fields("sigs", {{"ge", hash_value(Kind::ge, 64, 1)},
                                   {"gm", hash_value(Kind::gm, 10, 2)},
                                   {"gp", hash_value(Kind::gp, 64, 3)},
                                   {"gd", hash_value(Kind::gd, 5, 4)},
                                   {"gs", hash_value(Kind::gs, 7, 5)},
                                   {"gf", hash_value(Kind::gf, 9, 6)},
                                   {"gr", hash_value(Kind::gr, 3, 7)},
                                   {"gh", hash_value(Kind::gH, 32, 8)},
                                   {"txt", QxdType::a("plain")}})
      .build()
      .value();
}

// Index of the payload of the first value of `kind` whose marker starts at or after `from`.
std::size_t payload_of(const base::Bytes& doc, Kind kind, std::size_t from = 4) {
  // Tries every index as a possible marker, because document structure is not followed here.
  // Starting at 4 steps over the magic. A matching value that happens to lie inside another
  // payload would count as well, so the samples use small fill bytes.
  for (std::size_t i = from; i + 1 < doc.size(); ++i) {
    std::size_t at = i;
    auto v = QxdType::parse(doc, at);
    if (v && v->kind() == kind && v->bytes_payload() && !v->bytes_payload()->empty()) {
      // parse has moved `at` past the value and the payload is its tail, so stepping back by the
      // payload size gives the first payload byte.
      return at - v->bytes_payload()->size();
    }
  }
  // ADD_FAILURE marks the test as failed but does not stop it; the caller goes on with index 0.
  ADD_FAILURE() << "no value of kind " << kind_name(kind);
  return 0;
}

TEST(HashSlots, TooShortAndBareMagic) {
  // These are the first three bytes of the real magic, so the compute functions fail on length
  // alone, while locate_hash_slot reports the same input as bad magic.
  const base::Bytes three{0x52, 0xC3, 0x85};
  EXPECT_EQ(compute_provenance_hash(three).error(), "File too small to be valid QXD");
  EXPECT_EQ(compute_rolling_hash(three).error(), "File too small to be valid QXD");
  EXPECT_EQ(locate_hash_slot(three).error(), "Invalid QXD magic");
  EXPECT_EQ(fill_rolling_hash(three, Digest32{}).error(), "File too small to be valid QXD");

  const auto eof = reader_eof_text();
  EXPECT_EQ(compute_provenance_hash(magic()).error(), "Failed to parse version: " + eof);
  EXPECT_EQ(locate_hash_slot(magic()).error(), "version: " + eof);
  base::Bytes doc = magic();
  EXPECT_EQ(fill_provenance_hash(doc, Digest32{}).error(), "version: " + eof);

  // Only the fourth byte differs from the magic (0x3D for 0x3C), which shows that all four bytes
  // are compared.
  base::Bytes wrong = cat({{0x52, 0xC3, 0x85, 0x3D}, prefix()});
  EXPECT_EQ(compute_provenance_hash(wrong).error(), "Invalid QXD magic number");
  EXPECT_EQ(locate_hash_slot(wrong).error(), "Invalid QXD magic");
}

TEST(HashSlots, PrefixErrorsName) {
  struct Case {
    base::Bytes doc;
    const char* digest_text;
    const char* locator_text;
  };
  // A ']' starts no value, so each case fails at the first field after the valid ones. The
  // creation time case needs a real 'e' marker with a bad width instead, because any other byte
  // there means that no creation time is present.
  const base::Bytes bad{']'};
  const Case cases[] = {
      {cat({magic(), bad}), "Failed to parse version: ", "version: "},
      {cat({magic(), enc(QxdType::z(9)), bad}), "Failed to parse backward compat: ", "backward: "},
      {cat({magic(), enc(QxdType::z(9)), enc(QxdType::y(9)), bad}), "Failed to parse header length: ", "header_len: "},
      {cat({magic(), enc(QxdType::z(9)), enc(QxdType::y(9)), enc(QxdType::b(0)), {'l', '9'}}),
       "Failed to parse file length: ", "file_len: "},
      {cat({prefix(), {'e', '9'}}), "creation_time: ", "creation_time: "},
  };
  for (const auto& c : cases) {
    auto d = compute_provenance_hash(c.doc);
    auto l = locate_hash_slot(c.doc);
    ASSERT_FALSE(d);
    ASSERT_FALSE(l);
    EXPECT_TRUE(d.error().starts_with(c.digest_text)) << d.error();
    EXPECT_TRUE(l.error().starts_with(c.locator_text)) << l.error();
    // With each function's own lead cut off, the rest must be the same reader error, so both stop
    // at the same field for the same cause.
    EXPECT_EQ(d.error().substr(std::strlen(c.digest_text)), l.error().substr(std::strlen(c.locator_text)));
  }
}

TEST(HashSlots, SlotShapeErrors) {
  auto short_hp = cat({prefix(), enc(hash_value(Kind::hp, 31)), write_hash_placeholder('b')});
  EXPECT_EQ(compute_provenance_hash(short_hp).error(), "Invalid hash size: expected 32 bytes, found 31");

  auto x = cat({prefix(), {'X'}});
  const std::size_t at = prefix().size();
  EXPECT_EQ(compute_provenance_hash(x).error(),
            "No provenance hash placeholder found at position " + std::to_string(at) + ". Found byte: 0x58 ('X')");
  EXPECT_EQ(locate_hash_slot(x).error(), "Expected hp at position " + std::to_string(at));
  // The position equals the file size here: the prefix is complete but nothing follows it, which
  // is reported as a position error and not as a wrong byte.
  EXPECT_EQ(compute_provenance_hash(prefix()).error(),
            "Pointer " + std::to_string(at) + " beyond file size " + std::to_string(at));

  // An hs value has the right length and also begins with 'h', so only the check of the full kind
  // can refuse it.
  auto hs = cat({prefix(), enc(hash_value(Kind::hs, 32))});
  EXPECT_EQ(compute_provenance_hash(hs).error(), "Expected BLAKE3 provenance hash (hp)");
  EXPECT_EQ(locate_hash_slot(hs).error(), "Expected hp type");
  EXPECT_EQ(find_provenance_hash(hs, at).error(), "Expected BLAKE3 provenance hash type (hp)");
  EXPECT_EQ(find_rolling_hash(hs, at).error(), "Expected BLAKE3 hash type (hb)");
  // Positions 0 and 1 lie inside the magic, where no value parses, so the message names the
  // position asked for.
  EXPECT_TRUE(find_provenance_hash(hs, 0).error().starts_with("Failed to parse hp hash at position 0: "));
  EXPECT_TRUE(find_rolling_hash(hs, 1).error().starts_with("Failed to parse hash at position 1: "));

  // Filling hp does not need an hb behind it: a signer key may follow the slot directly.
  auto with_key = cat({prefix(), write_hash_placeholder('p'), enc(hash_value(Kind::ke, 32))});
  base::Bytes copy = with_key;
  EXPECT_TRUE(fill_provenance_hash(copy, Digest32{}));
  base::Bytes key_first = cat({prefix(), enc(hash_value(Kind::ke, 32))});
  EXPECT_EQ(fill_provenance_hash(key_first, Digest32{}).error(), "No hp field found");
}

TEST(HashSlots, FillRefusesSlotsThatAreNot32Bytes) {
  Digest32 d;
  d.fill(0xAB);
  auto short_hp = cat({prefix(), enc(hash_value(Kind::hp, 31)), write_hash_placeholder('b')});
  // Writing 32 bytes into a 31-byte slot would overwrite the first byte of the hb marker behind
  // it. Comparing with this copy shows that the length is checked before anything is written.
  auto before = short_hp;
  EXPECT_EQ(fill_provenance_hash(short_hp, d).error(), "Invalid hash size: expected 32 bytes, found 31");
  EXPECT_EQ(short_hp, before);

  // A short hb at the very end: writing 32 bytes would run past the buffer.
  auto short_hb = cat({prefix(), write_hash_placeholder('p'), enc(hash_value(Kind::hb, 4))});
  EXPECT_EQ(fill_rolling_hash(short_hb, d).error(), "Invalid hash size: expected 32 bytes, found 4");
  // Here 32 bytes would fit, but the last 8 of the 40 would keep their old content, so a longer
  // slot is refused too.
  auto long_hb = cat({prefix(), write_hash_placeholder('p'), enc(hash_value(Kind::hb, 40))});
  EXPECT_EQ(fill_rolling_hash(long_hb, d).error(), "Invalid hash size: expected 32 bytes, found 40");
}

TEST(HashSlots, ProvenanceIgnoresSlotsAndSignaturesButNotGH) {
  const auto doc = sample_unsigned();
  const auto hp = compute_provenance_hash(doc).value();
  const auto slot = locate_hash_slot(doc).value();
  EXPECT_FALSE(slot.is_empty);
  EXPECT_EQ(slot.len, 32u);
  // The builder has already filled the slot, so the stored bytes must equal a fresh computation
  // over the finished document.
  EXPECT_TRUE(std::equal(hp.begin(), hp.end(), doc.begin() + static_cast<std::ptrdiff_t>(slot.offset)));

  // Changing the first payload byte of each of these kinds must leave the digest alone. That is
  // what allows hb to be written after hp has been computed.
  for (Kind k : {Kind::hp, Kind::hb, Kind::ge, Kind::gm, Kind::gp, Kind::gd, Kind::gs, Kind::gf, Kind::gr}) {
    auto changed = doc;
    changed[payload_of(doc, k)] ^= 0x5A;
    EXPECT_EQ(compute_provenance_hash(changed).value(), hp) << kind_name(k);
  }
  auto changed = doc;
  changed[payload_of(doc, Kind::gH)] ^= 1;
  EXPECT_NE(compute_provenance_hash(changed).value(), hp);
  changed = doc;
  changed.back() = '}';  // the closing ']' of the body
  EXPECT_NE(compute_provenance_hash(changed).value(), hp);
}

TEST(HashSlots, RollingCoversProvenanceButNotItself) {
  const auto doc = sample_unsigned();
  const auto hb = compute_rolling_hash(doc).value();
  auto changed = doc;
  changed[payload_of(doc, Kind::hb)] ^= 1;
  EXPECT_EQ(compute_rolling_hash(changed).value(), hb);
  changed = doc;
  // The rolling digest covers the stored hp bytes, so any later change to hp makes a stored hb
  // stale.
  changed[payload_of(doc, Kind::hp)] ^= 1;
  EXPECT_NE(compute_rolling_hash(changed).value(), hb);
  changed = doc;
  changed[payload_of(doc, Kind::ge)] ^= 1;  // signatures in sections are covered
  EXPECT_NE(compute_rolling_hash(changed).value(), hb);
}

TEST(HashSlots, FillingIsStable) {
  auto doc = sample_unsigned();
  const auto hp = compute_provenance_hash(doc).value();
  const auto hb = compute_rolling_hash(doc).value();
  // Writing hb leaves hp alone; writing hp changes hb.
  Digest32 other;
  other.fill(7);
  // fill_rolling_hash hands back the filled document, whereas fill_provenance_hash below changes
  // its argument in place.
  auto refilled = fill_rolling_hash(doc, other).value();
  EXPECT_EQ(compute_provenance_hash(refilled).value(), hp);
  EXPECT_EQ(compute_rolling_hash(refilled).value(), hb);
  ASSERT_TRUE(fill_provenance_hash(refilled, other));
  EXPECT_EQ(compute_provenance_hash(refilled).value(), hp);
  EXPECT_NE(compute_rolling_hash(refilled).value(), hb);
  // The located offset is that of the payload, past the marker and length bytes.
  EXPECT_EQ(locate_hash_slot(refilled)->offset, payload_of(doc, Kind::hp));
}

TEST(HashSlots, HsAfterHpIsCoveredAsStored) {
  auto doc = cat({prefix(), write_hash_placeholder('p'), enc(hash_value(Kind::hs, 32, 1)), {'>'}});
  auto h = compute_provenance_hash(doc);
  ASSERT_TRUE(h);
  // The last byte is '>', so size - 2 is the final byte of the hs payload. Unlike an hb in this
  // place, hs is hashed as it stands.
  doc[doc.size() - 2] ^= 1;
  EXPECT_NE(compute_provenance_hash(doc).value(), *h);
}

TEST(HashSlots, SignedDocumentHasNoRollingSlot) {
  auto doc = QxdBuilder().with_signer(hash_value(Kind::ke, 32, 9)).add_section_fields("s", {{"a", QxdType::u3(1)}}).build().value();
  // In a signed document the key stands where hb would be. Marker, width digit and length take 4
  // bytes, so the payload index minus 4 is the position of the 'k' that the message reports.
  auto key_at = payload_of(doc, Kind::ke) - 4;
  EXPECT_EQ(compute_rolling_hash(doc).error(),
            "No rolling hash placeholder found at position " + std::to_string(key_at) + ". Found byte: 0x6B ('k')");
}

TEST(HashSlots, SignatureScanSkipsWhatDoesNotRead) {
  // A 'g' at the last byte, a "ge" whose length runs past the end, a gH.
  base::Bytes doc{'x', 'g', 'e', '3', 0x40, 1, 2, 'g'};
  auto before = doc;
  // The length byte 0x40 asks for 64 payload bytes where only three are left, so the ge does not
  // parse and nothing is zeroed.
  zero_signature_values(doc);
  EXPECT_EQ(doc, before);

  base::Bytes one{'g'};
  zero_signature_values(one);
  EXPECT_EQ(one, base::Bytes{'g'});

  auto sig = enc(hash_value(Kind::gs, 3, 0xEE));
  auto h = enc(hash_value(Kind::gH, 3, 0xEE));
  // The two leading 'g' bytes form no signature marker, even with the 'g' of the next value. The
  // scan must advance one byte at a time there, or it would step over the real gs that follows.
  base::Bytes mixed = cat({{'g', 'g'}, sig, h, sig});
  zero_signature_values(mixed);
  EXPECT_EQ(mixed, cat({{'g', 'g'}, enc(hash_value(Kind::gs, 3)), h, enc(hash_value(Kind::gs, 3))}));
}

// The digests read slots and signature payloads as zeros without copying the
// document; they must equal hashing a zeroed copy, where the signature scan runs
// over the copy (so a value whose length bytes lie in a zeroed slot reads as the
// copy has it). The reference scan parses each candidate in full.
void reference_zero_signatures(base::Bytes& doc) {
  std::size_t i = 0;
  while (i + 1 < doc.size()) {
    // Parsing works on a copy of the index, so a failed attempt leaves `i` in place to move on by
    // one.
    std::size_t at = i;
    auto v = doc[i] == 'g' ? QxdType::parse(doc, at) : std::unexpected(QxdError::other(""));
    const bool zeroed = v && (v->kind() == Kind::ge || v->kind() == Kind::gm || v->kind() == Kind::gp ||
                              v->kind() == Kind::gd || v->kind() == Kind::gs || v->kind() == Kind::gf ||
                              v->kind() == Kind::gr);
    if (!zeroed) {
      ++i;
      continue;
    }
    const std::size_t len = v->bytes_payload()->size();
    std::fill_n(doc.begin() + static_cast<std::ptrdiff_t>(at - len), len, std::uint8_t{0});
    // Continues behind the whole value, so bytes inside a signature payload are not taken as the
    // start of another one.
    i = at;
  }
}

// Returns nothing where the real function has to refuse. The slots are zeroed before the signature
// scan, so a marker that starts inside a slot has already gone when the scan gets there.
std::optional<Digest32> reference_provenance(const base::Bytes& doc) {
  auto slot = locate_hash_slot(doc);
  if (!slot || slot->len != 32) return std::nullopt;
  base::Bytes copy = doc;
  std::fill_n(copy.begin() + static_cast<std::ptrdiff_t>(slot->offset), 32, std::uint8_t{0});
  std::size_t after = slot->offset + 32;
  // The value after hp is optional. Only an hb of exactly 32 bytes is zeroed; an hs or an hb of
  // another length stays in the hash as stored.
  if (after < doc.size() && doc[after] == 'h') {
    std::size_t at = after;
    auto next = QxdType::parse(doc, at);
    if (!next) return std::nullopt;  // refused ("Failed to parse rolling hash")
    if (next->kind() == Kind::hb && next->bytes_payload()->size() == 32) {
      std::fill_n(copy.begin() + static_cast<std::ptrdiff_t>(at - 32), 32, std::uint8_t{0});
    }
  }
  reference_zero_signatures(copy);
  return primitives::blake3(copy);
}

TEST(HashSlots, DigestsEqualHashingAZeroedCopy) {
  std::vector<base::Bytes> docs = {
      sample_unsigned(),
      QxdBuilder().with_signer(hash_value(Kind::ke, 32, 9)).add_section_fields("s", {{"a", QxdType::u3(1)}}).build().value(),
      QxdBuilder().add_section_fields("empty", {}).build().value(),
  };
  // Signature-looking runs everywhere, some of them starting in a slot, some of
  // them with their length inside a slot, and a 'g' at the very end.
  base::Bytes hp = write_hash_placeholder('p');
  base::Bytes hb = write_hash_placeholder('b');
  hp[30] = 'g';  // runs over the rest of hp and into hb unless hp reads as zeros
  hp[31] = 'e';
  hp[32] = '3';
  // The false ge starts at index 30 of the 36-byte hp value and claims 12 bytes: 2 left in hp, the
  // 4 bytes before the hb payload and 6 of that payload. Taken as a signature it would wipe the hb
  // marker.
  hp[33] = 12;
  // The ge after the slots is a real candidate: its length 5 covers the bytes 1 to 5, the 6 stays,
  // and the final 'g' has no second letter to read.
  docs.push_back(cat({prefix(), hp, hb, {'g', 'e', '3', 5, 1, 2, 3, 4, 5, 6, 'g'}}));
  base::Bytes tail_of_hp = write_hash_placeholder('p');
  tail_of_hp[34] = 'g';
  tail_of_hp[35] = 'p';
  base::Bytes filled_hb = write_hash_placeholder('b');
  filled_hb[4] = '3';  // read as the length of the gp above unless hb is zeroed
  filled_hb[5] = 1;
  docs.push_back(cat({prefix(), tail_of_hp, filled_hb, {'>', 'g', 'd', '3', 0xFF, 'g', 'f', '4', 0, 1, 'x'}}));
  // An empty-array signature (length wraps to 0) and nested candidates.
  docs.push_back(cat({prefix(), write_hash_placeholder('p'), {'g', 's', '6', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                               0xFF, 'g', 'r', '3', 3, 'g', 'm', '3', 0, 9}}));
  std::uint32_t x = 99;
  for (int round = 0; round < 200; ++round) {
    base::Bytes d = sample_unsigned();
    for (int k = 0; k < 6; ++k) {
      // Unsigned arithmetic wraps at 32 bits, and the fixed seed gives the same number sequence on
      // every run.
      x = x * 1664525u + 1013904223u;
      // The first 20 bytes stay untouched, and the largest index is size - 5, so the write at `at
      // + 3` ends at size - 2, inside the document.
      std::size_t at = 20 + (x >> 8) % (d.size() - 24);
      const std::uint8_t letters[] = {'e', 'm', 'p', 'd', 's', 'f', 'r', 'H', 'x'};
      d[at] = 'g';
      // 'H' makes a gH, which must stay in the hash, and 'x' makes no signature kind at all, so
      // the scan meets near misses as well as real markers.
      d[at + 1] = letters[(x >> 4) % 9];
      d[at + 2] = static_cast<std::uint8_t>('3' + (x >> 12) % 3);
      d[at + 3] = static_cast<std::uint8_t>(x >> 20);
    }
    docs.push_back(d);
  }
  for (const auto& doc : docs) {
    auto fast = compute_provenance_hash(doc);
    auto slow = reference_provenance(doc);
    // The scrambling can damage a slot. The model then returns nothing and the real function must
    // refuse as well, so agreement is checked on both outcomes.
    if (slow) {
      ASSERT_TRUE(fast) << fast.error();
      EXPECT_EQ(*fast, *slow) << to_hex(doc);
    } else {
      EXPECT_FALSE(fast) << to_hex(doc);
    }
    auto copy = doc;
    reference_zero_signatures(copy);
    auto in_place = doc;
    zero_signature_values(in_place);
    EXPECT_EQ(in_place, copy);
    // Despite its name this holds the computed digest. Documents without an hb after hp, such as
    // the signed one, give an error here and skip the comparison.
    auto hb_slot = compute_rolling_hash(doc);
    if (hb_slot) {
      // The rolling hash zeroes exactly the hb payload.
      auto zeroed = doc;
      std::size_t at = payload_of(doc, Kind::hb);
      std::fill_n(zeroed.begin() + static_cast<std::ptrdiff_t>(at), 32, std::uint8_t{0});
      EXPECT_EQ(*hb_slot, primitives::blake3(zeroed));
    }
  }
}

TEST(HashSlots, SkipCreationTime) {
  auto e = enc(QxdType::e(OrvenTime::e6(5)));
  auto doc = cat({{'x'}, e, {'y'}});
  // A byte other than 'e' means that the time is absent, and the position comes back unchanged;
  // the end of the data counts the same way. Only an 'e' that does not parse is an error.
  EXPECT_EQ(skip_creation_time(doc, 0).value(), 0u);
  EXPECT_EQ(skip_creation_time(doc, 1).value(), 1 + e.size());
  EXPECT_EQ(skip_creation_time(doc, doc.size()).value(), doc.size());
  base::Bytes bad{'e', '!'};
  EXPECT_TRUE(skip_creation_time(bad, 0).error().starts_with("creation_time: "));
}

}  // namespace
}  // namespace qxd
