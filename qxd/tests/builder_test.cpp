/*
 * Covers the builder from small layouts to documents of 200,000 bytes, reading results back
 * through the header and section parsers. Helpers make numbered sections, build them with a time
 * that is absent unless given, and read the declared lengths straight from the encoded values, so
 * the header parser is not the sole witness. The hash tests compare the stored slots with the
 * general functions run over the finished bytes, then change single bits to see which digest
 * reacts. The last test covers inputs the hash functions refuse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "qxd/builder.hpp"
#include "qxd/hash_slots.hpp"
#include "qxd/header.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/section.hpp"
#include "test_util.hpp"

namespace qxd {
namespace {

// All fields share the name "f" and hold 0, 1, 2 and so on, so position tells them apart. With
// zero fields the section has no body.
QxdSection section_of(std::string name, int fields) {
  QxdSection s(std::move(name));
  for (int i = 0; i < fields; ++i) s.add_value("f", QxdType::u(static_cast<std::uint64_t>(i)));
  return s;
}

base::Bytes build(std::vector<QxdSection> sections, std::optional<QxdType> time = std::nullopt) {
  QxdBuilder b;
  // Passing an empty optional clears the clock time a default builder would write, which keeps the
  // documents repeatable.
  b.with_creation_time(std::move(time));
  for (auto& s : sections) b.add_section(std::move(s));
  auto doc = std::move(b).build();
  EXPECT_TRUE(doc) << doc.error();
  // A failed build has already been recorded as a failure; the empty bytes only let the caller
  // return normally or fail in its own parse.
  return doc.value_or(base::Bytes{});
}

// The declared `b` (header length) and `l` (file length) of a built document.
std::pair<std::uint64_t, std::uint64_t> declared_lengths(const base::Bytes& doc) {
  // Position 4 is just past the magic. The values have no fixed place, since their widths vary, so
  // z and y are parsed merely to move pos on to b.
  std::size_t pos = 4;
  QxdType::parse(doc, pos).value();  // z
  QxdType::parse(doc, pos).value();  // y
  auto b = QxdType::parse(doc, pos).value();
  auto l = QxdType::parse(doc, pos).value();
  return {b.get_if<Counted>()->value, l.get_if<Counted>()->value};
}

base::ByteView slot_payload(const ValueView& v) { return v.payload(); }

TEST(Builder, LayoutOfSectionsWithAndWithoutFields) {
  auto doc = build({section_of("first", 2), section_of("empty", 0), section_of("third", 1)},
                   QxdType::e(OrvenTime::e6(77)));
  auto header = QxdHeader::parse(doc).value();
  EXPECT_EQ(header.version, 9u);
  EXPECT_EQ(header.backward_compat, 9u);
  EXPECT_EQ(header.file_length, doc.size());
  EXPECT_EQ(header.creation_time, QxdType::e(OrvenTime::e6(77)));
  EXPECT_EQ(declared_lengths(doc), std::make_pair(header.header_length, std::uint64_t{doc.size()}));
  ASSERT_EQ(header.toc.size(), 3u);
  EXPECT_EQ(header.toc[0].offset, header.header_length);
  EXPECT_EQ(header.toc[0].count, 2u);
  EXPECT_EQ(header.toc[1].offset, 0u);  // no body, no position
  EXPECT_EQ(header.toc[1].size, 0u);
  // The third body follows the first directly, because the empty section between them takes no
  // bytes.
  EXPECT_EQ(header.toc[2].offset, header.toc[0].offset + header.toc[0].size);
  EXPECT_EQ(header.toc[2].offset + header.toc[2].size, doc.size());
  auto sections = parse_toc_sections(header.toc, doc, header.header_length).value();
  ASSERT_EQ(sections.size(), 3u);
  ASSERT_EQ(sections[0].fields.size(), 2u);
  EXPECT_EQ(sections[0].fields[1].name, "f");
  EXPECT_EQ(sections[0].fields[1].values.at(0).as_u64(), 1u);
  EXPECT_TRUE(sections[1].fields.empty());
  EXPECT_EQ(sections[2].name, "third");
}

// Values encoded by the caller make the same document as the same values
// given as the section's last field.
TEST(Builder, BorrowedValuesMakeTheDocumentTheirFieldWould) {
  const std::vector<std::vector<QxdType>> cases = {
      {},
      {QxdType::u3(7)},
      {QxdType::u3(1), QxdType::u6(300), QxdType::x("text"), QxdType::u4(9)},
  };
  // With an earlier field the borrowed one is joined to a body that already has content; without
  // it, it is the first field of the body.
  for (bool earlier_field : {false, true}) {
    for (const auto& values : cases) {
      QxdSection whole{"catalog"};
      QxdSection front{"catalog"};
      if (earlier_field) {
        whole.add_value("first", QxdType::u3(1));
        front.add_value("first", QxdType::u3(1));
      }
      whole.add_field("pk", values);
      QxdBuilder plain = QxdBuilder::without_creation_time();
      plain.add_section(std::move(whole));
      base::Bytes encoded;
      for (const QxdType& v : values) {
        // Values of one field are separated by commas. The caller's bytes must already contain
        // them, with none at the start or end, to equal what the field itself would encode.
        if (!encoded.empty()) encoded.push_back(',');
        v.encode_into(encoded);
      }
      QxdBuilder borrowed = QxdBuilder::without_creation_time();
      borrowed.sections.push_back(BuilderSection{std::move(front), std::nullopt, false, std::nullopt,
                                                 BorrowedValues{"pk", encoded}});
      EXPECT_EQ(borrowed.build().value(), plain.build().value()) << values.size() << " " << earlier_field;
    }
  }
  QxdBuilder bad = QxdBuilder::without_creation_time();
  bad.sections.push_back(
      BuilderSection{QxdSection{"s"}, std::nullopt, false, std::nullopt, BorrowedValues{"a\x01", {}}});
  EXPECT_FALSE(bad.build());
}

TEST(Builder, NoSectionsIsTheHeaderAlone) {
  auto doc = build({});
  auto header = QxdHeader::parse(doc).value();
  EXPECT_EQ(header.header_length, doc.size());
  EXPECT_TRUE(header.toc.empty());
  EXPECT_FALSE(header.creation_time);
  auto [b, l] = declared_lengths(doc);
  // With no bodies after the header, its length and the file length are the same number.
  EXPECT_EQ(b, l);
}

TEST(Builder, HeaderGrowingPast255BytesMovesEveryOffset) {
  std::vector<QxdSection> sections;
  // Twelve names of 16 characters add 192 bytes to a header that takes 92 without sections, which
  // is enough to pass 255.
  for (int i = 0; i < 12; ++i) sections.push_back(section_of("section_number_" + std::string(1, char('a' + i)), 1));
  auto doc = build(std::move(sections));
  auto header = QxdHeader::parse(doc).value();
  ASSERT_GT(header.header_length, 255u);
  EXPECT_EQ(declared_lengths(doc).first, header.header_length);
  std::uint64_t at = header.header_length;
  for (const auto& e : header.toc) {
    EXPECT_EQ(e.offset, at) << e.name;
    // Besides matching the running sum, each offset must land on the bracket that opens a section
    // body.
    EXPECT_EQ(doc.at(e.offset), '[');
    at += e.size;
  }
  EXPECT_EQ(at, doc.size());
}

TEST(Builder, HashSlotsHoldTheirDigests) {
  auto doc = build({section_of("log", 3)}, QxdType::e(OrvenTime::e6(1)));
  auto header = QxdHeader::parse(doc).value();
  auto hp = compute_provenance_hash(doc).value();
  auto hb = compute_rolling_hash(doc).value();
  EXPECT_TRUE(std::ranges::equal(slot_payload(header.provenance_hash), hp));
  ASSERT_TRUE(header.rolling_hash);
  EXPECT_TRUE(std::ranges::equal(slot_payload(*header.rolling_hash), hb));
  EXPECT_NE(hp, Digest32{});

  // hp ignores both slots; hb covers hp but not itself.
  base::Bytes changed = doc;
  // The search starts after the magic, z, y, b, l, a 10-byte time and the 36-byte hp slot, at 62.
  // The 3-byte b and l hold because this document is small; a longer one would widen them and
  // shift the start.
  std::size_t hb_at = find_rolling_hash(doc, 4 + 3 + 3 + 3 + 3 + 10 + 36).value();
  // The position found is the first digest byte of hb. Four bytes back is the start of that slot,
  // where the hp slot ends, and 32 more lead to the first digest byte of hp.
  std::size_t hp_at = hb_at - 4 - 32;
  changed[hb_at] ^= 1;
  EXPECT_EQ(compute_provenance_hash(changed).value(), hp);
  EXPECT_EQ(compute_rolling_hash(changed).value(), hb);
  changed[hp_at] ^= 1;
  EXPECT_EQ(compute_provenance_hash(changed).value(), hp);
  EXPECT_NE(compute_rolling_hash(changed).value(), hb);
  // The section body is covered by both.
  changed = doc;
  changed[header.toc[0].offset + 3] ^= 1;
  EXPECT_NE(compute_provenance_hash(changed).value(), hp);
}

// Large documents take both hashes from one tree of the document: they must equal
// the general hash functions' digests, with and without a creation time, with
// raw sections and with hashed bodies.
TEST(Builder, LargeDocumentsHoldTheGeneralDigests) {
  base::Bytes payload(200'000);
  // The shifted term changes the pattern every 512 bytes, so blocks of the data are not copies of
  // one another.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
  // Signature values inside the data, which the provenance hash reads as zeros.
  const base::Bytes signature = QxdType::bytes(Kind::ge, base::Bytes(64, 0x77)).encode();
  // The sizes below cut the payload differently: 40,000 bytes keep the first two signatures,
  // 65,536 end inside the third, since 65,500 + 64 is beyond that, and 200,000 hold all three.
  for (std::size_t at : {1000, 33'000, 65'500}) std::copy(signature.begin(), signature.end(), payload.begin() + at);
  for (bool timed : {false, true}) {
    for (std::size_t size : {std::size_t{40'000}, std::size_t{65'536}, std::size_t{200'000}}) {
      for (bool raw : {false, true}) {
        QxdBuilder b;
        b.with_creation_time(timed ? std::optional(QxdType::e(OrvenTime::e6(7))) : std::nullopt);
        // Raw data goes in without body hashes and section data with them, so the two runs cover
        // both ways of building.
        b.hash_all_sections = !raw;
        b.add_section(section_of("log", 2));
        const base::Bytes data(payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(size));
        if (raw) {
          b.add_raw_section("blob", data);
        } else {
          QxdSection big("big");
          // At 8 bits a sample the tensor needs exactly one byte per element, so the shape is the
          // byte count.
          big.add_value("data", QxdType::p(BitPackedTensor{8, {size}, data}));
          b.add_section(std::move(big));
        }
        const auto doc = std::move(b).build();
        ASSERT_TRUE(doc) << doc.error();
        const auto header = QxdHeader::parse(*doc).value();
        ASSERT_TRUE(header.rolling_hash);
        EXPECT_TRUE(std::ranges::equal(slot_payload(header.provenance_hash), compute_provenance_hash(*doc).value()))
            << timed << " " << size << " " << raw;
        EXPECT_TRUE(std::ranges::equal(slot_payload(*header.rolling_hash), compute_rolling_hash(*doc).value()))
            << timed << " " << size << " " << raw;
      }
    }
  }
}

TEST(Hashes, RefusalsOnShortInputsAndSlots) {
  EXPECT_EQ(compute_provenance_hash(base::Bytes{0x52, 0xC3, 0x85}).error(), "File too small to be valid QXD");
  EXPECT_EQ(compute_rolling_hash(base::Bytes{0x52, 0xC3, 0x85}).error(), "File too small to be valid QXD");
  // Four bytes are enough for the size check, so this input reaches the magic check and fails
  // there.
  EXPECT_EQ(compute_provenance_hash(base::Bytes{1, 2, 3, 4}).error(), "Invalid QXD magic number");
  // A 31-byte hp slot is never written into.
  base::Bytes doc = {0x52, 0xC3, 0x85, 0x3C};
  for (const auto& v : {QxdType::z(9), QxdType::y(9), QxdType::b(0)}) v.encode_into(doc);
  QxdType::bytes(Kind::hp, base::Bytes(31, 0)).encode_into(doc);
  base::Bytes before = doc;
  EXPECT_EQ(compute_provenance_hash(doc).error(), "Invalid hash size: expected 32 bytes, found 31");
  // The refusal must come before any write, since 32 bytes put into a 31-byte slot would run over
  // whatever follows; the comparison below shows that the document is untouched.
  EXPECT_FALSE(fill_provenance_hash(doc, Digest32{}));
  EXPECT_EQ(doc, before);
}

}  // namespace
}  // namespace qxd
