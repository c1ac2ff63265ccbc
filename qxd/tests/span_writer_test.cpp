/*
 * Holds the writers that fill a fixed buffer to the encoders that return or append bytes: values,
 * fields, EWE numbers and whole single-section documents must come out identical. It also covers a
 * buffer that is one byte too small. SpanWriter's calls do not report this one by one, so fits()
 * has to be asked before the bytes are used; the document writer returns a result that tests
 * false.
 */
#include "qxd/span_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "qxd/ewe.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"

namespace qxd {
namespace {

TEST(SpanWriter, WritesWhatTheValueEncoderWrites) {
  const base::Bytes bytes32(32, 0xAB);
  // write and value must describe the same value, since value.encode() is the yardstick for what
  // write produces.
  struct Case {
    const char* name;
    std::function<void(SpanWriter&)> write;
    QxdType value;
  };
  const Case cases[] = {
      {"identifier", [](SpanWriter& w) { w.identifier("fleet_roster"); }, QxdType::d("fleet_roster")},
      {"empty identifier", [](SpanWriter& w) { w.identifier(""); }, QxdType::d("")},
      {"ascii", [](SpanWriter& w) { w.ascii("text"); }, QxdType::a("text")},
      {"offset", [](SpanWriter& w) { w.number(Kind::o, 70000); }, QxdType::o(70000)},
      {"length", [](SpanWriter& w) { w.number(Kind::b, 255); }, QxdType::b(255)},
      {"count", [](SpanWriter& w) { w.number(Kind::n, 1ull << 40); }, QxdType::n(1ull << 40)},
      {"unsigned", [](SpanWriter& w) { w.unsigned_value(UINT64_MAX); }, QxdType::u(UINT64_MAX)},
      {"small unsigned", [](SpanWriter& w) { w.unsigned_value(0); }, QxdType::u(0)},
      {"u3", [](SpanWriter& w) { w.fixed_unsigned(Kind::u3, 200); }, QxdType::u3(200)},
      {"u4", [](SpanWriter& w) { w.fixed_unsigned(Kind::u4, 5); }, QxdType::u4(5)},
      {"u6", [](SpanWriter& w) { w.fixed_unsigned(Kind::u6, 1ull << 63); }, QxdType::u6(1ull << 63)},
      {"signed", [](SpanWriter& w) { w.signed_value(-2); }, QxdType::i(-2)},
      {"wide signed", [](SpanWriter& w) { w.signed_value(INT64_MIN); }, QxdType::i(INT64_MIN)},
      {"flag", [](SpanWriter& w) { w.flag(true); }, QxdType::u0(true)},
      {"hash", [&](SpanWriter& w) { w.byte_array(Kind::hp, bytes32); }, QxdType::bytes(Kind::hp, bytes32)},
      {"key of three letters", [&](SpanWriter& w) { w.byte_array(Kind::kvf, bytes32); },
       QxdType::bytes(Kind::kvf, bytes32)},
      {"empty signature", [](SpanWriter& w) { w.byte_array(Kind::ge, {}); }, QxdType::bytes(Kind::ge, {})},
      {"time", [](SpanWriter& w) { w.time_e6(-1); }, QxdType::e(OrvenTime::e6(-1))},
      {"wrapped", [](SpanWriter& w) { w.wrapped('r', base::Bytes(300, 7)); }, QxdType::v('r', base::Bytes(300, 7))},
      {"empty wrapped", [](SpanWriter& w) { w.wrapped(0, {}); }, QxdType::v(0, {})},
      {"any value", [](SpanWriter& w) { w.value(QxdType::x("ünï")); }, QxdType::x("ünï")},
  };
  for (const Case& c : cases) {
    const base::Bytes want = c.value.encode();
    // The largest cases wrap 300 bytes, so 512 leaves room for their prefix and the 3 bytes
    // skipped at the front.
    std::array<std::uint8_t, 512> buffer{};
    // Starting at 3 shows that position() counts from the start of the buffer and not from where
    // writing began.
    SpanWriter w(buffer, 3);
    c.write(w);
    ASSERT_TRUE(w.fits()) << c.name;
    EXPECT_EQ(base::Bytes(buffer.begin() + 3, buffer.begin() + static_cast<std::ptrdiff_t>(w.position())), want)
        << c.name;
    // One byte less: nothing of the value is written, and nothing after it.
    std::vector<std::uint8_t> tight(want.size() - 1, 0xEE);
    SpanWriter short_writer(tight);
    c.write(short_writer);
    // A single byte could fit in the room that is left, so fits() must stay false once a value has
    // failed.
    short_writer.byte(1);
    EXPECT_FALSE(short_writer.fits()) << c.name;
  }
}

TEST(SpanWriter, FieldsAreWhatTheFieldEncoderWrites) {
  std::array<std::uint8_t, 64> buffer{};
  SpanWriter w(buffer);
  w.open_field("none").close_field();
  w.open_field("idx").value_separator().unsigned_value(7).close_field();
  // The separator goes before each value, the first included. A field without values has none and
  // closes straight after its name.
  w.open_field("pair").value_separator().fixed_unsigned(Kind::u3, 1).value_separator().ascii("x").close_field();
  base::Bytes want;
  QxdField{"none", {}}.encode_into(want);
  QxdField{"idx", {QxdType::u(7)}}.encode_into(want);
  QxdField{"pair", {QxdType::u3(1), QxdType::a("x")}}.encode_into(want);
  ASSERT_TRUE(w.fits());
  EXPECT_EQ(base::Bytes(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(w.position())), want);
}

TEST(SpanWriter, EweIntoABufferMatchesTheAppender) {
  // The values stand on both sides of the width steps, such as 255 and 256 or 65535 and 65536.
  // Nine bytes are enough for UINT64_MAX: one for the width mark and eight for the number.
  for (std::uint64_t v : std::initializer_list<std::uint64_t>{0, 255, 256, 65535, 65536, 0xFFFFFFFF, 1ull << 32,
                                                            UINT64_MAX}) {
    std::array<std::uint8_t, 9> at{};
    const std::size_t n = encode_ewe(at.data(), v);
    EXPECT_EQ(n, ewe_size(v)) << v;
    EXPECT_EQ(base::Bytes(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(n)), write_ewe(v)) << v;
  }
  // The sign takes a bit, so the steps lie elsewhere: -128 and 127 fit in one byte while -129 does
  // not, and 1ll << 31 is one past the largest 32-bit value.
  for (std::int64_t v : std::initializer_list<std::int64_t>{0, -128, 127, -129, 32767, -32769, 1ll << 31, INT64_MIN}) {
    std::array<std::uint8_t, 9> at{};
    const std::size_t n = encode_signed_ewe(at.data(), v);
    EXPECT_EQ(n, signed_ewe_size(v)) << v;
    EXPECT_EQ(base::Bytes(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(n)), write_signed_ewe(v)) << v;
  }
}

TEST(SpanWriter, SingleSectionDocumentIntoABuffer) {
  base::Bytes fields;
  QxdField{"msg", {QxdType::x("hello")}}.encode_into(fields);
  base::Bytes appended{9};
  const HashSlotOffsets slots = append_single_section_document(appended, 77, "log", 1, fields);
  // The size follows from the name, the field count and the length of the encoded fields. The time
  // is no input, so a buffer can be sized before the time is known.
  const std::size_t size = single_section_document_size("log", 1, fields.size());
  ASSERT_EQ(appended.size(), 1 + size);

  std::vector<std::uint8_t> exact(size);
  auto written = write_single_section_document(exact, 77, "log", 1, fields);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->length, size);
  // The offsets count from the start of the document and not of the buffer, so they agree although
  // appended has one byte in front.
  EXPECT_EQ(written->slots.hp, slots.hp);
  EXPECT_EQ(written->slots.hb, slots.hb);
  // Neither side has been through fill_document_hashes, so this compares the documents as first
  // written.
  EXPECT_EQ(exact, base::Bytes(appended.begin() + 1, appended.end()));

  std::vector<std::uint8_t> short_by_one(size - 1);
  EXPECT_FALSE(write_single_section_document(short_by_one, 77, "log", 1, fields));
}

}  // namespace
}  // namespace qxd
