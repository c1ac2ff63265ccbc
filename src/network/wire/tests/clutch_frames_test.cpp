#include "qorvat/network/wire/clutch_frames.hpp"

#include <gtest/gtest.h>

#include "qxd/header.hpp"
#include "wire_fixture.hpp"

namespace qorvat::network::wire::testing {
namespace {

TEST(ClutchComplete, ReadsTokenProofTheSuppliedProvenanceAndTheSigner) {
  const base::Bytes doc = clutch_complete_doc(sender_key(), tok(0x31), hash(Kind::hg, 0x32), filled(0x33));
  auto parsed = parse_clutch_complete(doc);
  ASSERT_TRUE(parsed) << parsed.error().text;
  EXPECT_EQ(*parsed, (ClutchComplete{filled(0x31), filled(0x32), filled(0x33), sender_key().public_key()}));
}

TEST(ClutchComplete, RefusalsInTheirOrder) {
  base::Bytes flipped = clutch_complete_doc(sender_key(), tok(0x31), hash(Kind::hg, 0x32), filled(0x33));
  flipped[flipped.size() - 3] ^= 1;  // a byte of the section: the signature covers it
  struct Case {
    const char* what;
    base::Bytes doc;
    std::string text;
  };
  const Case cases[] = {
      {"a changed byte", flipped, "Invalid signature on ClutchComplete"},
      {"another section", clutch_complete_doc(sender_key(), tok(1), hash(Kind::hg, 2), filled(3), "clutch_offer"),
       "Expected 'clutch_complete' section, got 'clutch_offer'"},
      {"a proof of 31 bytes", clutch_complete_doc(sender_key(), tok(1), hash(Kind::hg, 2, 31), filled(3)),
       "Spaghetti hash eggs_proof must be 32 bytes"},
      {"a token of the wrong kind", clutch_complete_doc(sender_key(), hb(1), hash(Kind::hg, 2), filled(3)),
       "Missing or invalid spaghetti hash: tok"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_clutch_complete(c.doc);
    ASSERT_FALSE(parsed) << c.what;
    EXPECT_EQ(parsed.error().text, c.text) << c.what;
  }
  // A frame no key signed does not verify at all.
  qxd::QxdBuilder b;
  b.with_provenance_hash(filled(3));
  b.add_section(section("clutch_complete", {{"tok", {tok(1)}}, {"eggs_proof", {hash(Kind::hg, 2)}}}));
  EXPECT_FALSE(parse_clutch_complete(built(b)));
}

}  // namespace
}  // namespace qorvat::network::wire::testing
