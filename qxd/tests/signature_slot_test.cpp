// The builder's signature slot: with_signer, with_signature and with_eggs all
// write it, the last call wins, and each turns the rolling hash off.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "qxd/builder.hpp"
#include "qxd/egg_list.hpp"
#include "qxd/header.hpp"

namespace qxd {
namespace {

// The test compares and sorts these values to step through the call orders, and apply maps each
// one to its setter.
enum class Call { signer, signature, eggs };

QxdType key_value(std::uint8_t fill) { return QxdType::bytes(Kind::ke, base::Bytes(32, fill)); }

// Each setter gets a key filled with its own number, 1, 2 or 3, so the key left in the builder
// tells which call came last.
void apply(QxdBuilder& b, Call c) {
  static const std::array<std::uint8_t, 32> key = [] {
    std::array<std::uint8_t, 32> k;
    k.fill(2);
    return k;
  }();
  static const std::array<std::uint8_t, 64> sig = [] {
    std::array<std::uint8_t, 64> s;
    s.fill(0xAB);
    return s;
  }();
  static const std::vector<EggSlot> slots = {{0, 64}, {1, 10}};
  switch (c) {
    case Call::signer: b.with_signer(key_value(1)); break;
    case Call::signature: b.with_signature(key, sig); break;
    case Call::eggs: b.with_eggs(key_value(3), slots); break;
  }
}

TEST(SignatureSlot, TheLastCallWinsInEveryOrder) {
  std::array<Call, 3> order = {Call::signer, Call::signature, Call::eggs};
  // next_permutation visits every order only when it starts from the sorted one; from here the
  // loop runs six times.
  std::sort(order.begin(), order.end());
  do {
    QxdBuilder b = QxdBuilder::without_creation_time();
    // The flag has to start out true, or finding it false after the calls would prove nothing.
    ASSERT_TRUE(b.add_rolling_hash);
    for (Call c : order) apply(b, c);
    EXPECT_FALSE(b.add_rolling_hash);
    // Both are dereferenced below, so the test must stop here if either is unset.
    ASSERT_TRUE(b.signature && b.signer_pubkey);
    switch (order.back()) {
      case Call::signer:
        EXPECT_EQ(*b.signer_pubkey, key_value(1));
        // A signer alone reserves the slot: a ge value of 64 zero bytes, to be filled in later.
        EXPECT_EQ(b.signature->value, QxdType::bytes(Kind::ge, base::Bytes(64, 0)));
        EXPECT_EQ(b.signature->raw, base::Bytes(64, 0));
        break;
      case Call::signature:
        EXPECT_EQ(*b.signer_pubkey, key_value(2));
        EXPECT_EQ(b.signature->value, QxdType::bytes(Kind::ge, base::Bytes(64, 0xAB)));
        EXPECT_EQ(b.signature->raw, base::Bytes(64, 0xAB));
        break;
      case Call::eggs: {
        EXPECT_EQ(*b.signer_pubkey, key_value(3));
        // Each slot becomes an egg of as many zero bytes as it asks for, here 64 and 10.
        const base::Bytes list = encode_egg_list(EggList{{0, base::Bytes(64, 0)}, {1, base::Bytes(10, 0)}});
        EXPECT_EQ(b.signature->value, QxdType::bytes(Kind::gm, list));
        EXPECT_EQ(b.signature->raw, list);
        break;
      }
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(SignatureSlot, ASecondSignerReplacesTheFirstInTheBuiltHeader) {
  QxdBuilder b = QxdBuilder::without_creation_time();
  // The same rule is checked through the encoded bytes: the parsed header holds only the second
  // key, with an empty signature slot and no rolling hash.
  b.with_signer(key_value(7)).with_signer(key_value(8)).add_section_fields("s", {{"a", QxdType::u3(1)}});
  const base::Bytes doc = b.build().value();
  const auto header = QxdHeader::parse(doc);
  ASSERT_TRUE(header) << header.error();
  ASSERT_TRUE(header->signer_pubkey && header->signature);
  EXPECT_EQ(header->signer_pubkey->to_value(), key_value(8));
  EXPECT_EQ(header->signature->to_value(), QxdType::bytes(Kind::ge, base::Bytes(64, 0)));
  EXPECT_FALSE(header->rolling_hash);
}

}  // namespace
}  // namespace qxd
