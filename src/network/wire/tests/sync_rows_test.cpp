/*
 * Reads sync rows from plain section fields, then the same rows inside a sealed "pongsec" section
 * next to its optional values. Rows come from "sync" fields, and "lhead" and "era" fields attach
 * to them by token. Opening a pongsec decrypts, parses, checks the section name and reads the
 * values. A broken row fails the whole read, whereas an unusable optional value is just left
 * absent.
 */
#include <gtest/gtest.h>

#include "qorvat/network/wire/sync_rows.hpp"
#include "wire_fixture.hpp"
#include "yelb/seal.hpp"

namespace qorvat::network::wire {
namespace {

using namespace testing;

TEST(SyncRows, RowsLaneHeadsAndEras) {
  // Position decides what an hb means. In "sync" the last one is the token, so the first row is
  // known as 3 and not 1. In "lhead" the first names the row and the last is the head. In "era"
  // the first names the row, so the trailing hb(4) does not move 13 and 14 to the other row.
  const auto s = section("pong", {
      {"sync", {hb(1), e6(10), hash(Kind::hg, 2), QxdType::u(7), QxdType::x("skip"), hb(3)}},
      {"sync", {hb(4), e6(11), QxdType::u(std::uint64_t{1} << 32)}},
      {"lhead", {hb(3), hb(9), hb(8), e6(20)}},  // key 3, head: the last one
      {"lhead", {hb(4), hb(5), e6(21)}},
      {"lhead", {hb(3), hb(6), e6(22)}},
      {"lhead", {hb(7), hb(6), e6(23)}},        // no row of that key
      {"lhead", {hb(4), e6(24)}},               // no head
      {"era", {hb(4), QxdType::u(9), QxdType::u(std::uint64_t{1} << 32)}},
      {"era", {hb(3), QxdType::u(12)}},         // a single number
      {"era", {hb(3), QxdType::u(13), QxdType::u(14), hb(4)}},
  });
  auto rows = read_sync_rows(s.fields);
  ASSERT_TRUE(rows) << rows.error().text;
  ASSERT_EQ(rows->size(), 2u);
  const SyncRow& a = (*rows)[0];
  EXPECT_EQ(a.token, filled(3));  // a later hb replaces the token
  EXPECT_EQ(a.time, 10);
  EXPECT_EQ(a.second_hash, filled(2));
  EXPECT_EQ(a.number, 7u);
  // Heads gather in field order, even with another row's head between them.
  EXPECT_EQ(a.lane_heads, (std::vector<std::pair<Key32, std::int64_t>>{{filled(8), 20}, {filled(6), 22}}));
  EXPECT_EQ(a.era, 13u);
  EXPECT_EQ(a.era_tag, 14u);
  const SyncRow& b = (*rows)[1];
  EXPECT_EQ(b.token, filled(4));
  EXPECT_EQ(b.number, 0u);  // 2^32 leaves it unchanged
  EXPECT_EQ(b.second_hash, Key32{});
  EXPECT_EQ(b.lane_heads, (std::vector<std::pair<Key32, std::int64_t>>{{filled(5), 21}}));
  EXPECT_EQ(b.era, 9u);
  EXPECT_EQ(b.era_tag, 0u);  // 2^32 or more
}

// In the third case a good row comes first, yet the 31-byte token after it fails the read and no
// partial list is returned.
TEST(SyncRows, ARowWithoutTokenOrTimeEndsTheRead) {
  for (const Fields& f : {Fields{{"sync", {hb(1)}}}, Fields{{"sync", {e6(1)}}},
                          Fields{{"sync", {hb(1), e6(1)}}, {"sync", {hb(1, 31), e6(2)}}}}) {
    const auto s = section("pong", f);
    auto rows = read_sync_rows(s.fields);
    ASSERT_FALSE(rows);
    EXPECT_EQ(rows.error().text, "sync row missing token or timestamp");
  }
}

// Encodes and seals a section as open_pongsec expects it; a sealing failure is fatal, so the tests
// never go on without sealed bytes.
base::Bytes sealed_section(const qxd::QxdSection& s, const Key32& key) {
  auto sealed = yelb::seal_with_key(qxd::encode_section_bytes(s), key);
  if (!sealed) base::fatal(sealed.error());
  return *sealed;
}

TEST(PongSec, OpensAndReadsEveryValue) {
  const Key32 key = filled(0x33);
  const auto s = section("pongsec", {
      {"sync", {hb(1), e6(5)}},
      {"lockd", {hb(2)}},
      {"lockd", {hb(3, 31)}},
      {"lockd", {hb(4)}},
      {"abt", {QxdType::d("about")}},
      {"name", {QxdType::x("Ann")}},
      {"apin", {hash(Kind::hR, 9, 64)}},
      {"ftip", {QxdType::e(qxd::OrvenTime::e5(-2))}},
      {"brd", {QxdType::u(255)}},
  });
  auto p = open_pongsec(sealed_section(s, key), key);
  ASSERT_TRUE(p) << p.error().text;
  ASSERT_EQ(p->sync_rows.size(), 1u);
  EXPECT_EQ(p->sync_rows[0].time, 5);
  // The 31-byte lock is skipped and the locks on either side of it are kept in order.
  EXPECT_EQ(p->locks, (std::vector<Key32>{filled(2), filled(4)}));
  EXPECT_EQ(p->abt, "about");
  EXPECT_EQ(p->name, "Ann");
  ASSERT_TRUE(p->apin);
  EXPECT_EQ(p->ftip, -2);
  EXPECT_EQ(p->brd, 255);
}

// The first document holds values of the wrong kind or range, such as 256 for brd where 255 was
// accepted. They come back absent and the open succeeds.
TEST(PongSec, AbsentValuesAndFailures) {
  const Key32 key = filled(0x33);
  auto p = open_pongsec(sealed_section(section("pongsec", {{"abt", {QxdType::u(1)}},
                                                           {"ftip", {QxdType::e(qxd::OrvenTime::f6(1.0))}},
                                                           {"brd", {QxdType::u(256)}}}),
                                       key),
                        key);
  ASSERT_TRUE(p) << p.error().text;
  EXPECT_FALSE(p->abt);
  EXPECT_FALSE(p->ftip);
  EXPECT_FALSE(p->brd);
  EXPECT_TRUE(p->sync_rows.empty());

  // 2^63 is one more than a signed 64-bit integer can hold, so the time is dropped instead of
  // wrapping to a negative number.
  auto e7 = open_pongsec(sealed_section(section("pongsec", {{"ftip", {QxdType::e(qxd::OrvenTime::e7(qxd::i128{1} << 63))}}}), key), key);
  ASSERT_TRUE(e7);
  EXPECT_FALSE(e7->ftip);

  auto wrong_key = open_pongsec(sealed_section(section("pongsec", {}), key), filled(0x34));
  ASSERT_FALSE(wrong_key);

  auto name = open_pongsec(sealed_section(section("pongsex", {}), key), key);
  ASSERT_FALSE(name);
  EXPECT_EQ(name.error().text, "pongsec name mismatch: pongsex");

  // Sealed with the right key, this opens correctly and fails only when its content is parsed.
  auto garbage = yelb::seal_with_key(base::testing::text("not a section"), key);
  ASSERT_TRUE(garbage);
  auto parse = open_pongsec(*garbage, key);
  ASSERT_FALSE(parse);
  EXPECT_TRUE(parse.error().text.starts_with("pongsec parse: ")) << parse.error().text;

  auto rows = open_pongsec(sealed_section(section("pongsec", {{"sync", {hb(1)}}}), key), key);
  ASSERT_FALSE(rows);
  EXPECT_EQ(rows.error().text, "sync row missing token or timestamp");
}

}  // namespace
}  // namespace qorvat::network::wire
