/*
 * Builds documents through the builder and reads them back through the header parser, to check
 * that declared lengths, offsets and hashes agree with the bytes. Most tests pass their result to
 * a shared layout check that walks the table of contents from the end of the header to the end of
 * the document. The rest pin what goes into the signer, signature, hash and extra table slots, and
 * the limit on layout passes. A build empties its builder, so a new one is set up for each
 * document.
 */
#include "qxd/builder.hpp"

#include <gtest/gtest.h>

#include "base/clock.hpp"
#include "primitives/blake3.hpp"
#include "qxd/header.hpp"
#include "test_util.hpp"

namespace qxd {
namespace {

// A parse failure is recorded without stopping the caller, which then goes on with a default
// header, so later expectations may fail as a consequence.
QxdHeader header_of(const base::Bytes& doc) {
  auto h = QxdHeader::parse(doc);
  EXPECT_TRUE(h) << (h ? "" : h.error());
  return h ? std::move(*h) : QxdHeader{};
}

// The layout invariants every built document keeps.
void expect_consistent_layout(const base::Bytes& doc) {
  auto h = header_of(doc);
  EXPECT_EQ(h.file_length, doc.size());
  // The declared header length is the real one.
  std::size_t pos = 4;
  // Parsing moves pos, so these two calls step over z and y, which follow the 4-byte magic, to
  // reach b. ASSERT returns from this helper alone; the calling test carries on.
  ASSERT_TRUE(QxdType::parse(doc, pos));
  ASSERT_TRUE(QxdType::parse(doc, pos));
  auto b = QxdType::parse(doc, pos);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->get_if<Counted>()->value, h.header_length);
  std::uint64_t next = h.header_length;
  for (const auto& e : h.toc) {
    // Such an entry takes no bytes, so it must neither be compared with the running position nor
    // move it.
    if (e.offset == 0 && e.size == 0 && e.count == 0) continue;  // an empty section
    EXPECT_EQ(e.offset, next) << e.name;
    next = e.offset + e.size;
  }
  // Together with the loop this shows that the bodies lie back to back in table order, with no gap
  // and no trailing bytes.
  EXPECT_EQ(next, doc.size());
  EXPECT_EQ(compute_provenance_hash(doc).value(), bytes32_of(h.provenance_hash, Kind::hp).value());
}

TEST(Builder, EmptyDocumentIsItsHeader) {
  base::ManualClock clock;
  auto doc = QxdBuilder(clock).build().value();
  auto h = header_of(doc);
  EXPECT_EQ(h.header_length, doc.size());
  EXPECT_EQ(h.file_length, doc.size());
  EXPECT_TRUE(h.toc.empty());
  ASSERT_TRUE(h.creation_time);
  EXPECT_EQ(h.creation_time->time()->backing(), OrvenTime::Backing::e6);
  // The injected clock stands still, so the time the builder read and the one read here are equal.
  EXPECT_EQ(h.creation_time->time()->as_e6(), OrvenTime::now(clock));
  expect_consistent_layout(doc);

  auto bare = QxdBuilder::without_creation_time().build().value();
  EXPECT_FALSE(header_of(bare).creation_time);
  // magic, z 9, y 9, b, l, hp slot, hb slot, n 0, '>'.
  EXPECT_EQ(bare.size(), 4u + 3 + 3 + 3 + 3 + 36 + 36 + 3 + 1);
}

TEST(Builder, RoundTripWithSectionsAndRawSections) {
  QxdBuilder b;
  b.add_section_fields("msg", {{"tok", QxdType::bytes(Kind::hb, base::Bytes(32, 3))},
                               {"idx", QxdType::u(12)},
                               {"txt", QxdType::x("hello")}})
      .add_section(QxdSection("empty"))
      .add_raw_section("blob", {1, 2, 3, 4, 5})
      .add_section_fields("msg", {{"idx", QxdType::u3(13)}})
      .add_raw_section("Not A Name", {});
  auto doc = b.build().value();
  expect_consistent_layout(doc);

  auto h = header_of(doc);
  ASSERT_EQ(h.toc.size(), 5u);
  EXPECT_EQ(h.toc[0].name, "msg");
  EXPECT_EQ(h.toc[0].count, 3u);
  EXPECT_EQ(h.toc[0].offset, h.header_length);
  EXPECT_EQ(h.toc[1].name, "empty");
  EXPECT_EQ(h.toc[1].offset + h.toc[1].size + h.toc[1].count, 0u);
  EXPECT_EQ(h.toc[2].name, "msg");
  // Ordinary sections come before raw ones whatever the order of the add calls: the second "msg"
  // was added after "blob" but is listed ahead of it. Equal names are not merged.
  EXPECT_EQ(h.toc[3].name, "blob");
  EXPECT_EQ(h.toc[3].count, 0u);
  EXPECT_EQ(base::Bytes(doc.begin() + static_cast<std::ptrdiff_t>(h.toc[3].offset),
                        doc.begin() + static_cast<std::ptrdiff_t>(h.toc[3].offset + h.toc[3].size)),
            (base::Bytes{1, 2, 3, 4, 5}));
  EXPECT_EQ(h.toc[4].name, "Not A Name");
  EXPECT_EQ(h.toc[4].size, 0u);

  std::size_t pos = h.toc[2].offset;
  auto second = QxdSection::parse(doc, pos);
  ASSERT_TRUE(second);
  // The parse starts at the table's offset for the second "msg" and must stop exactly at offset
  // plus size, so the entry's size covers the whole body.
  EXPECT_EQ(second->fields, (std::vector<QxdField>{{"idx", {QxdType::u3(13)}}}));
  EXPECT_EQ(pos, h.toc[2].offset + h.toc[2].size);

  auto first = QxdSection::parse_at(h.toc, doc, h.header_length);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->fields.size(), 3u);
  EXPECT_EQ(toc_body_at(h.toc[1], doc, h.header_length).value(), std::nullopt);  // no fields, no body

  // Unsigned: hp and hb filled, hb taken after hp.
  ASSERT_TRUE(h.rolling_hash);
  EXPECT_EQ(bytes32_of(*h.rolling_hash, Kind::hb).value(), compute_rolling_hash(doc).value());
  // Comparing with zero rules out a slot that was reserved but never filled.
  EXPECT_NE(bytes32_of(*h.rolling_hash, Kind::hb).value(), Digest32{});
  EXPECT_NE(bytes32_of(h.provenance_hash, Kind::hp).value(), Digest32{});
  EXPECT_FALSE(h.signature);
}

TEST(Builder, HeaderCrossing255BytesMovesEveryOffset) {
  // Grow one name a byte at a time so the header sweeps across 256 bytes.
  bool crossed = false;
  // The header holds the body offsets and its own length, so a wider number lengthens the header,
  // which in turn moves the offsets. A one-byte step makes the sweep meet the boundary itself
  // instead of jumping far past it.
  for (std::size_t n = 100; n < 140; ++n) {
    auto b = QxdBuilder::without_creation_time();
    b.add_section_fields(std::string(n, 'a'), {{"v", QxdType::u3(1)}});
    b.add_section_fields("two", {{"w", QxdType::u3(2)}});
    b.add_raw_section("raw", {9, 9});
    auto doc = b.build().value();
    expect_consistent_layout(doc);
    auto h = header_of(doc);
    // `b` is two bytes wide exactly when the header is longer than 255 bytes.
    EXPECT_EQ(doc[4 + 3 + 3], 'b');
    // The character after the kind letter gives the width: a header of 255 bytes is written with
    // '3' and one value byte, a longer one with '4' and two.
    EXPECT_EQ(doc[4 + 3 + 3 + 1], h.header_length > 255 ? '4' : '3');
    crossed = crossed || h.header_length > 255;
  }
  // Without this the test could pass with all headers on the same side of the boundary.
  EXPECT_TRUE(crossed);
}

TEST(Builder, SignerReservesAZeroSignatureAndNoRollingHash) {
  base::Bytes key(32, 0x11);
  auto doc = QxdBuilder().with_signer(QxdType::bytes(Kind::ke, key)).add_section_fields("s", {{"a", QxdType::u3(1)}})
                 .build()
                 .value();
  auto h = header_of(doc);
  ASSERT_TRUE(h.signer_pubkey);
  EXPECT_EQ(*h.signer_pubkey, QxdType::bytes(Kind::ke, key));
  ASSERT_TRUE(h.signature);
  // The slot has its full 64 bytes from the start, so a real signature of that size can replace
  // the zeros without moving anything after it.
  EXPECT_EQ(*h.signature, QxdType::bytes(Kind::ge, base::Bytes(64, 0)));
  EXPECT_FALSE(h.rolling_hash);
  EXPECT_EQ(bytes32_of(h.provenance_hash, Kind::hp).value(), compute_provenance_hash(doc).value());
  expect_consistent_layout(doc);
}

TEST(Builder, GivenProvenanceHashAndSignatureComputeNothing) {
  Digest32 given;
  given.fill(0x42);
  QxdBuilder b;
  // The slots are set directly because with_signer would reserve a zero signature. The given hash
  // 0x42... is written as it stands and does not match the content, so the shared layout check,
  // which recomputes that hash, cannot be used here.
  b.signer_pubkey = QxdType::bytes(Kind::ke, base::Bytes(32, 1));
  b.signature = SignatureSlot{QxdType::bytes(Kind::ge, base::Bytes(64, 7)), base::Bytes(64, 7)};
  b.add_rolling_hash = false;
  b.with_provenance_hash(given).add_section_fields("s", {{"a", QxdType::u3(1)}});
  auto doc = b.build().value();
  auto h = header_of(doc);
  EXPECT_EQ(bytes32_of(h.provenance_hash, Kind::hp).value(), given);
  EXPECT_EQ(*h.signature, QxdType::bytes(Kind::ge, base::Bytes(64, 7)));
}

TEST(Builder, TocExtrasHashesHeaderFieldsAndAvatar) {
  auto b = QxdBuilder::without_creation_time();
  b.hash_all_sections = true;
  b.add_section_fields("a", {{"x", QxdType::u3(1)}});
  // Both this section and the raw one below have their own flag off, so a hash on either can come
  // only from hash_all_sections. This one has no fields and therefore no body, and its entry stays
  // without a hash; the raw one gets the digest of its bytes 5, 6.
  b.sections.push_back(BuilderSection{QxdSection("b"), QxdType::u3(7), false});
  b.raw_sections.push_back(RawSection{"r", {5, 6}, QxdType::a("note"), false});
  b.header_fields.push_back(QxdField{"meta", {QxdType::u3(2)}});
  Digest32 avatar;
  avatar.fill(0xA7);
  b.avatar_id = avatar;
  auto doc = b.build().value();
  expect_consistent_layout(doc);
  auto h = header_of(doc);
  ASSERT_EQ(h.toc.size(), 5u);

  base::Bytes body;
  QxdSection("a").add_value("x", QxdType::u3(1)).encode_body_into(body);
  auto hb = primitives::blake3(body);
  EXPECT_EQ(h.toc[0].hash, QxdType::bytes(Kind::hb, base::Bytes(hb.begin(), hb.end())));
  EXPECT_EQ(h.toc[1].name, "b");
  EXPECT_EQ(h.toc[1].other_values.to_values(), std::vector<QxdType>{QxdType::u3(7)});
  EXPECT_FALSE(h.toc[1].hash);
  auto rh = primitives::blake3(base::Bytes{5, 6});
  EXPECT_EQ(h.toc[2].hash, QxdType::bytes(Kind::hb, base::Bytes(rh.begin(), rh.end())));
  EXPECT_EQ(h.toc[2].other_values.to_values(), std::vector<QxdType>{QxdType::a("note")});
  // Header fields and the avatar also appear as table entries, after the sections and raw
  // sections. The avatar's digest is carried in the hash value of its entry, under the kind hp.
  EXPECT_EQ(h.toc[3].name, "meta");
  EXPECT_EQ(h.toc[4].name, "avatar_id");
  EXPECT_EQ(h.toc[4].hash, QxdType::bytes(Kind::hp, base::Bytes(32, 0xA7)));
}

TEST(Builder, TenChangedPassesFailANinthChangedPassDoesNot) {
  for (int changing : {0, 1, 9, 10, 11}) {
    int calls = 0;
    // The callback returns true while a pass still changed the layout, and settling needs one pass
    // that changes nothing. With 9 changing passes the tenth is quiet and succeeds; with 10 the
    // tenth still changes, and the loop gives up without an eleventh call.
    auto r = detail::settle_layout([&] { return ++calls <= changing; });
    if (changing < 10) {
      EXPECT_TRUE(r) << changing;
      EXPECT_EQ(calls, changing + 1);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), "Failed to stabilize header after 10 iterations");
      EXPECT_EQ(calls, 10);
    }
  }
}

TEST(Builder, BuildConsumesTheBuilder) {
  QxdBuilder b;
  b.add_section_fields("s", {{"a", QxdType::u3(1)}});
  ASSERT_TRUE(b.build());
  EXPECT_TRUE(b.sections.empty());
}

}  // namespace
}  // namespace qxd
