// A leaving device's request: the 91-byte message the fleet's fold checks (its
// time little-endian), the frame that carries it (the same time big-endian),
// its eggs verified by the siblings, and the words' hash that ignores letter
// case and the white space around the words.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "primitives/blake3.hpp"
#include "qorvat/network/wire/depart_request.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qxd/egg_list.hpp"
#include "wire_fixture.hpp"
#include "zemk/fleet_fold.hpp"

namespace qorvat::network::wire {
namespace {

using namespace testing;

// Eight different bytes, so the order in which the time is written can be read straight from the
// output: 08 comes first when little-endian, 01 when big-endian.
constexpr std::uint64_t kT = 0x0102030405060708;

// The 91 bytes are 19 of text, two values of 32 and a time of 8, which puts the second value at 51
// and the time at 83. The message must equal the fold's byte for byte, or eggs signed over one
// would not verify over the other.
TEST(DepartRequest, TheMessageIsTheFoldsOwnWithTheTimeLittleEndian) {
  const auto m = depart_request_message(filled(0xAA), filled(0xBB), kT);
  const base::Bytes fold = ::zemk::depart_request_message(filled(0xAA), filled(0xBB), static_cast<std::int64_t>(kT));
  EXPECT_TRUE(std::ranges::equal(m, fold));
  EXPECT_EQ(std::string(m.begin(), m.begin() + 19), "QORVAT_DEPARTREQ_v1");
  EXPECT_EQ(m[19], 0xAA);
  EXPECT_EQ(m[51], 0xBB);
  // The low byte comes first: m[83] is 8 and m[90] is 1.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(m[83 + i], 8 - i) << i;
}

TEST(DepartRequest, TheFrameCarriesTheTimeBigEndianAndItsEggsVerify) {
  const ::zemk::DeviceSigner device = ::zemk::DeviceSigner::ed25519_only(sender_key());
  const Key32 proof = filled(0x03);
  const base::Bytes cs = sign_depart_request(device, proof, kT);
  const Key32 wc = departure_words_hash("KidWorkDoor");
  // Two times go in: kT is the field t that the eggs cover, while 7'000'000'000'000 is the frame's
  // own creation time. The parsed t must be the first of them.
  auto doc = build_depart_req(kT, cs, 1, wc, 7'000'000'000'000, frame_signer_of(sender_key()));
  ASSERT_TRUE(doc) << doc.error();
  const qxd::QxdSection s = first_section(*doc);
  EXPECT_EQ(s.name, "depart_req");
  // The proof is not among the fields, so whoever verifies the eggs has to supply it from its own
  // knowledge.
  EXPECT_EQ(field_names(s), (std::vector<std::string>{"t", "cs", "it", "wc"}));
  EXPECT_EQ(s.fields.at(1).values.at(0).kind(), Kind::ge);
  EXPECT_EQ(s.fields.at(3).values.at(0).kind(), Kind::hp);
  // The e6 value's eight bytes follow its marker most significant first.
  const std::string_view bytes(reinterpret_cast<const char*>(doc->data()), doc->size());
  EXPECT_NE(bytes.find(std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8)), std::string_view::npos);
  auto f = parse_depart_req(*doc);
  ASSERT_TRUE(f) << f.error().text;
  EXPECT_EQ(f->t, static_cast<std::int64_t>(kT));
  EXPECT_EQ(f->it, 1);
  EXPECT_EQ(f->wc, wc);
  EXPECT_EQ(f->sender, sender_key().public_key());
  EXPECT_TRUE(depart_request_verifies(f->cs, proof, f->sender, kT));
  // Each refusal changes one input, the proof, the time or the key, so all three are bound by the
  // eggs.
  EXPECT_FALSE(depart_request_verifies(f->cs, filled(0x04), f->sender, kT));
  EXPECT_FALSE(depart_request_verifies(f->cs, proof, f->sender, kT + 1));
  EXPECT_FALSE(depart_request_verifies(f->cs, proof, other_key().public_key(), kT));
}

TEST(DepartRequest, TheWordsHashIgnoresCaseAndSurroundingSpace) {
  // The length of 11 leaves out the terminating zero, which would change the hash.
  const auto plain = primitives::blake3(base::ByteView(reinterpret_cast<const std::uint8_t*>("kidworkdoor"), 11));
  struct Case {
    std::string typed;
    bool matches;
  };
  // Only the space around the words is trimmed: "Kid Work Door" keeps its inner spaces and does
  // not match. Empty input still gives a hash, just a different one.
  const Case cases[] = {
      {"KidWorkDoor", true},   {"kidworkdoor", true},  {"  KIDWORKDOOR \t\n", true},
      {"Kid Work Door", false}, {"KidWorkDoors", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(departure_words_hash(c.typed) == plain, c.matches) << c.typed;
}

}  // namespace
}  // namespace qorvat::network::wire
