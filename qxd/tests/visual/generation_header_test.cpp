/*
 * Compares document headers byte for byte: what encode_document_header emits for given labels,
 * entry lists and lengths, and what QxdHeader::parse and read_generation_header get back. The
 * wanted bytes are put together value by value with the QxdType and QxdField encoders, so the
 * encoding tests pin the order and presence of values more than the encoding of a single one. The
 * closing tests read headers by their offset inside a larger byte buffer and pin the exact error
 * texts.
 */
#include "qxd/container/generation_header.hpp"

#include <algorithm>
#include <gtest/gtest.h>

#include "generation_fixture.hpp"
#include "qxd/section.hpp"
#include "base/format.hpp"
#include "test_util.hpp"

namespace qxd {
namespace {

using testing::hex;

using testing::add;
base::Bytes field(const char* name, std::vector<QxdType> values) { return QxdField{name, std::move(values)}.encode(); }

// The labels hold distinct values, so a field written from the wrong member, or in the wrong
// place, changes the bytes the tests compare.
GenerationLabels sample_labels() {
  GenerationLabels l;
  l.gen = 2;
  l.start = 1000;
  l.prev = 700;
  l.prev_hash.fill(0xAB);
  l.tool = "qorvat";
  l.action = "edit view";
  return l;
}

TEST(GenerationHeader, FixedPartLayout) {
  auto labels = sample_labels();
  // 300 and 5000 must come out as the b and l values just as passed in: the encoder does not
  // measure the header, so the caller has to find lengths that fit.
  base::Bytes got = encode_document_header(std::nullopt, labels, {}, {}, 300, 5000);
  base::Bytes want = hex("52 C3 85 3C");
  add(want, QxdType::z(9));
  add(want, QxdType::y(9));
  add(want, QxdType::b(300));
  add(want, QxdType::l(5000));
  add(want, write_hash_placeholder('p'));
  add(want, write_hash_placeholder('b'));
  // With both lists empty, n counts only the gen, start, prev, tool and action fields that follow.
  add(want, QxdType::n(5));
  add(want, field("gen", {QxdType::u(2)}));
  add(want, field("start", {QxdType::u(1000)}));
  // The offset and the hash of the previous header share one field, offset first.
  add(want, field("prev", {QxdType::u(700), QxdType::bytes(Kind::hb, base::Bytes(32, 0xAB))}));
  add(want, field("tool", {QxdType::a("qorvat")}));
  add(want, field("action", {QxdType::a("edit view")}));
  want.push_back('>');
  EXPECT_EQ(testing::to_hex(got), testing::to_hex(want));
  // The first bytes, spelled out: magic, z 9, y 9.
  EXPECT_EQ(testing::to_hex(base::Bytes(got.begin(), got.begin() + 10)), "52c3853c7a3309793309");
}

TEST(GenerationHeader, CreationTimeFollowsTheFileLength) {
  auto labels = sample_labels();
  QxdType time = QxdType::e(OrvenTime::e6(123456789));
  base::Bytes without = encode_document_header(std::nullopt, labels, {}, {}, 0, 0);
  base::Bytes with = encode_document_header(time, labels, {}, {}, 0, 0);
  base::Bytes prefix = hex("52 C3 85 3C");
  add(prefix, QxdType::z(9));
  add(prefix, QxdType::y(9));
  add(prefix, QxdType::b(0));
  add(prefix, QxdType::l(0));
  base::Bytes want = prefix;
  add(want, time);
  // The rest of the header without a time is pasted on after the time. This works because both
  // headers share the same prefix up to l, so prefix.size() is also the place in `without` where
  // the hash placeholders begin.
  want.insert(want.end(), without.begin() + static_cast<std::ptrdiff_t>(prefix.size()), without.end());
  EXPECT_EQ(with, want);
}

TEST(GenerationHeader, EntriesOfBothListsInOrder) {
  // The u3(9) here must not be written: an entry with a size or a count gives its hash, key and
  // position, and its other values are dropped.
  CarriedEntry positioned{"plane.a.b.c", 40, 100, 7, QxdType::bytes(Kind::hb, base::Bytes(32, 1)), std::nullopt,
                      QxdType::bytes(Kind::ke, base::Bytes(32, 2)), {QxdType::u3(9)}};
  CarriedEntry bare{"empty", 0, 0, 0, std::nullopt, std::nullopt, std::nullopt, {}};
  CarriedEntry label{"note", 0, 0, 0, std::nullopt, std::nullopt, std::nullopt, {QxdType::a("hi"), QxdType::u(3)}};
  // With offset, size and count at zero the entry is a plain label: it keeps its hash and its
  // values but loses its key.
  CarriedEntry hashed_label{"mark", 0, 0, 0, QxdType::bytes(Kind::hs, base::Bytes(32, 3)), std::nullopt,
                        QxdType::bytes(Kind::ke, base::Bytes(32, 4)), {QxdType::u(1)}};
  // An offset alone does not make a position. Size and count are zero, so no o, b or n is written,
  // yet the non-zero offset also stops it from being a label: u(8) is dropped and the key stays.
  // The ge value is not written either.
  CarriedEntry offset_only{"moved", 12, 0, 0, QxdType::bytes(Kind::hb, base::Bytes(32, 5)),
                       QxdType::bytes(Kind::ge, base::Bytes(64, 6)), QxdType::bytes(Kind::ke, base::Bytes(32, 7)),
                       {QxdType::u(8)}};
  // A count alone is enough for a position, and then o, b and n are written together, zeros
  // included.
  CarriedEntry count_only{"counted", 0, 0, 2, std::nullopt, std::nullopt, std::nullopt, {}};
  std::vector<CarriedEntry> carried = {positioned, bare, label};
  std::vector<CarriedEntry> added = {hashed_label, offset_only, count_only};
  base::Bytes got = encode_document_header(std::nullopt, sample_labels(), carried, added, 0, 0);
  base::Bytes fixed = encode_document_header(std::nullopt, sample_labels(), {}, {}, 0, 0);
  // n counts both lists and the five fixed fields.
  base::Bytes n11 = QxdType::n(11).encode();
  // The search only shows that an n 11 occurs somewhere; the parsed toc below confirms the count,
  // 3 carried + 3 added + 5 labels = 11.
  EXPECT_NE(std::search(got.begin(), got.end(), n11.begin(), n11.end()), got.end());
  auto parsed = QxdHeader::parse(got);
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->toc.size(), 11u);

  // The carried entries come first, then the added ones, each list in its own order. The closing
  // '>' is part of `want`, which is why the last check takes one byte off the fixed header's size.
  base::Bytes want;
  add(want, field("plane.a.b.c", {QxdType::bytes(Kind::hb, base::Bytes(32, 1)),
                                  QxdType::bytes(Kind::ke, base::Bytes(32, 2)), QxdType::o(40), QxdType::b(100),
                                  QxdType::n(7)}));
  add(want, field("empty", {}));
  add(want, field("note", {QxdType::a("hi"), QxdType::u(3)}));
  add(want, field("mark", {QxdType::bytes(Kind::hs, base::Bytes(32, 3)), QxdType::u(1)}));
  add(want, field("moved", {QxdType::bytes(Kind::hb, base::Bytes(32, 5)), QxdType::bytes(Kind::ke, base::Bytes(32, 7))}));
  add(want, field("counted", {QxdType::o(0), QxdType::b(0), QxdType::n(2)}));
  want.push_back('>');
  // Keeps the subtraction from got.end() below from running past the front of the buffer.
  ASSERT_GT(got.size(), want.size());
  EXPECT_EQ(testing::to_hex(base::Bytes(got.end() - static_cast<std::ptrdiff_t>(want.size()), got.end())),
            testing::to_hex(want));
  // Everything before the entries is the fixed part, with n 11 instead of n 5.
  EXPECT_EQ(got.size() - want.size(), fixed.size() - 1);
}

TEST(GenerationHeader, SettledHeaderReadsBack) {
  std::vector<CarriedEntry> entries = {
      CarriedEntry{"visual", 0, 0, 0, std::nullopt, std::nullopt, std::nullopt, {}},
  };
  auto labels = sample_labels();
  // The header states its own length, so the lengths must be settled until they agree with the
  // encoded size. The 16 stands for bytes outside the header and is added to the header's size to
  // give the file length.
  base::Bytes h = testing::settled_generation_header(labels, entries, 16);
  auto parsed = QxdHeader::parse(h);
  ASSERT_TRUE(parsed) << parsed.error();
  EXPECT_EQ(parsed->header_length, h.size());
  EXPECT_EQ(parsed->file_length, h.size() + 16);
  // Five labels at indexes 0 to 4, then the one entry at index 5.
  ASSERT_EQ(parsed->toc.size(), 6u);
  EXPECT_EQ(parsed->toc[0].name, "gen");
  ASSERT_EQ(parsed->toc[0].other_values.size(), 1u);
  EXPECT_EQ(parsed->toc[0].other_values.to_values()[0].as_u64(), 2u);
  EXPECT_EQ(parsed->toc[2].name, "prev");
  // The parser lifts the hash out of the prev field into the entry's hash member.
  ASSERT_TRUE(parsed->toc[2].hash);
  EXPECT_TRUE(std::ranges::equal(*parsed->toc[2].hash->bytes_payload(), base::Bytes(32, 0xAB)));
  EXPECT_EQ(parsed->toc[4].other_values.to_values(), std::vector<QxdType>{QxdType::a("edit view")});
  EXPECT_EQ(parsed->toc[5].name, "visual");
  ASSERT_TRUE(parsed->rolling_hash);
  EXPECT_EQ(parsed->rolling_hash->kind(), Kind::hb);
}

TEST(ReadGenerationHeader, ReadsEachGenerationOfAContainer) {
  testing::TwoDocuments t = testing::two_documents();
  auto first = read_generation_header(t.bytes, 0);
  ASSERT_TRUE(first) << first.error().display();
  EXPECT_EQ(first->offset, 0u);
  EXPECT_EQ(first->declared_length, t.first_header);
  EXPECT_EQ(first->end, t.first_header);
  EXPECT_EQ(first->header.toc.back().name, "body");
  auto second = read_generation_header(t.bytes, t.second);
  ASSERT_TRUE(second) << second.error().display();
  EXPECT_EQ(second->offset, t.second);
  EXPECT_EQ(second->end, t.bytes.size());
  // Index 1 is the start label. It equals the header's own offset because this generation has no
  // body bytes in front of its header.
  ASSERT_EQ(second->header.toc[1].other_values.size(), 1u);
  EXPECT_EQ(second->header.toc[1].other_values.to_values()[0].as_u64(), t.second);
}

TEST(ReadGenerationHeader, FaultsAreHeaderErrors) {
  testing::TwoDocuments t = testing::two_documents();
  std::uint64_t size = t.bytes.size();
  // One byte short of the first header, so the length it declares no longer fits the source.
  base::Bytes cut(t.bytes.begin(), t.bytes.begin() + static_cast<std::ptrdiff_t>(t.first_header - 1));
  base::Bytes l_third = hex("52 C3 85 3C");
  add(l_third, QxdType::z(9));
  add(l_third, QxdType::y(9));
  add(l_third, QxdType::l(64));
  // Declares 20 bytes and has exactly 20, so the length check passes and the failure comes from
  // the parser, whose text must be passed on behind "header: ".
  base::Bytes garbage_header = hex("52 C3 85 3C");
  add(garbage_header, QxdType::z(9));
  add(garbage_header, QxdType::y(9));
  add(garbage_header, QxdType::b(20));
  garbage_header.resize(20, 0xFF);  // no hp where the parser wants it
  // `source` is only a view, so the buffers above must outlive the table.
  struct Case {
    base::ByteView source;
    std::uint64_t offset;
    std::string text;
  };
  // An offset equal to the size is already outside: in a source of N bytes the last usable offset
  // is N - 1. The second case points at the end of the first header, where no magic stands.
  const Case cases[] = {
      {t.bytes, size, base::format("header: header offset {} outside a {}-byte source", size, size)},
      {t.bytes, t.first_header, "header: not a QXD document (no R\xC3\x85< magic)"},
      {cut, 0, base::format("header: header length {} at 0 is impossible for a {}-byte source", t.first_header,
                            cut.size())},
      {l_third, 0, "header: expected the header length (b), found " + QxdType::l(64).debug_string()},
      {garbage_header, 0, "header: " + QxdHeader::parse(garbage_header).error()},
  };
  for (const Case& c : cases) {
    auto r = read_generation_header(c.source, c.offset);
    ASSERT_FALSE(r) << c.text;
    EXPECT_TRUE(std::holds_alternative<ContainerError::Header>(r.error().value));
    EXPECT_EQ(r.error().display(), c.text);
  }
}

}  // namespace
}  // namespace qxd
