/*
 * Checks the reader by running hand-built byte strings through QxdType::parse and read_ewe and
 * comparing debug text, error text, error variant and end position with literal expectations. Two
 * tables pass through parse_all, one of accepted and one of refused inputs, and pin the byte
 * format itself. Later tests start from values instead: they encode, parse the bytes back and
 * compare debug text, so writer and reader must agree. The last test holds read_ewe against a
 * second reader built on read_ewe_raw. The tests share no mutable state, and each parse works on
 * its own position variable.
 */
#include <gtest/gtest.h>

#include <limits>

#include "base/testing/bytes.hpp"
#include "qxd/reader.hpp"
#include "qxd/value.hpp"
#include "test_util.hpp"

namespace qxd {
namespace {

using testing::hex;

using base::testing::cat;
using base::testing::text;

// Success fills value and leaves error empty; failure does the reverse. The variant has meaning
// only when error is filled, because a success also reports Other.
struct Outcome {
  std::string value;  // debug text on success
  std::string error;  // display text on failure
  QxdError::Variant variant = QxdError::Variant::Other;
};

// Parsing starts at offset 0. The end position is copied out before the result is looked at, so a
// caller gets it on failure too; a null end skips it.
Outcome parse_all(const Bytes& b, std::size_t* end = nullptr) {
  std::size_t pos = 0;
  auto r = QxdType::parse(b, pos);
  if (end) *end = pos;
  if (r) return {r->debug_string(), "", QxdError::Variant::Other};
  return {"", r.error().display(), r.error().variant()};
}

// The end column matters as much as the text: several rows carry bytes past the value, and the
// reader must stop before them. "x3 00 FF" is four bytes long and ends at 3. In "x3 02 A3 00 FF"
// the 02 counts characters, not bytes, so the reader learns from decoding "te" that the text took
// two bytes, and it stops at 5 with FF unread.
TEST(Reader, AcceptedForms) {
  // For the hash and key rows the stored count is the length minus one: 00 announces one byte, so
  // "hp3 00 AB" gives [171]. Eight FF bytes wrap round to length zero, which is how "ke6" gives an
  // empty list. For an na row, the two bytes after the host's 00 are the port: 01 BB is 443, while
  // 00 00 is consumed but reads as None, hence end 7 rather than 5.
  struct Case { Bytes in; const char* value; std::size_t end; };
  // Bool vectors are packed from the high bit down: A5 is 1010 0101 and supplies eight of the ten
  // values, the top two bits of the next byte supply the rest, and its low six bits are ignored,
  // so C0 and FF give the same result. In the wa mask, bit 0 announces line1, and C1 shows that
  // the two top bits are ignored. The w7 row consumes sixteen bytes though its value shows just
  // the first eight. For wm3, 5A becomes the top byte of 0x5AC0000000000000.
  const Case cases[] = {
      {hex("75 00"), "u0(false)", 2},
      {hex("75 FF"), "u0(true)", 2},
      {cat({text("u0"), hex("FF")}), "u0(true)", 3},
      {cat({text("u3"), hex("07")}), "u3(7)", 3},
      {cat({text("u4"), hex("00 07")}), "u4(7)", 4},
      {cat({text("u4"), hex("01 2C")}), "u4(300)", 4},
      {cat({text("i3"), hex("FF")}), "i3(-1)", 3},
      {cat({text("b3"), hex("00")}), "b(0, false)", 3},
      {cat({text("n3"), hex("02")}), "n(2)", 3},
      {cat({text("hp3"), hex("00 AB")}), "hp([171])", 5},
      {cat({text("ke6"), hex("FF FF FF FF FF FF FF FF")}), "ke([])", 11},
      {cat({text("kvf3"), hex("00 01")}), "kvf([1])", 6},
      {cat({text("ksx3"), hex("00 02")}), "ksx([2])", 6},
      {cat({text("d3"), hex("00")}), "d(\"\")", 3},
      {cat({text("x3"), hex("00 FF")}), "x(\"\")", 3},
      {cat({text("x3"), hex("02 A3 00 FF")}), "x(\"te\")", 5},
      {text("{ab}"), "op(97, 98)", 4},
      {text("rcb"), "rcb", 3},
      {cat({text("rp"), hex("12 34")}), "rp(4660)", 4},
      {cat({text("ra"), hex("01 02 03 04")}), "ra([1, 2, 3, 4])", 6},
      {cat({text("np"), hex("1F 90")}), "np(8080)", 4},
      {cat({text("na"), hex("01"), text("h"), hex("00 01 BB")}), "na(1, \"h\", Some(443))", 7},
      {cat({text("na"), hex("01"), text("h"), hex("00")}), "na(1, \"h\", None)", 5},
      {cat({text("na"), hex("01"), text("h"), hex("00 00 00")}), "na(1, \"h\", None)", 7},
      {cat({text("nh"), text("host")}), "nh(\"host\")", 6},
      {cat({text("ei3"), hex("FF")}), "e(e6(-1))", 4},
      {cat({text("eu4"), hex("01 00")}), "e(e6(256))", 5},
      {cat({text("e5"), hex("00 00 00 07")}), "e(e5(7))", 6},
      {cat({text("ef5"), hex("3F 80 00 00")}), "e(f5(1.0))", 7},
      {cat({text("v"), hex("02"), text("3"), hex("0C AA BB")}), "v(2, [170, 187])", 6},
      {cat({text("tn3"), hex("02"), text("u4"), hex("01 02 FF FE")}), "v_u4(Vector { data: [258, 65534] })", 10},
      {cat({text("tn3"), hex("0A"), text("u0"), hex("A5 C0")}),
       "v_u0(Vector { data: [true, false, true, false, false, true, false, true, true, true] })", 8},
      {cat({text("tn3"), hex("0A"), text("u0"), hex("A5 FF")}),
       "v_u0(Vector { data: [true, false, true, false, false, true, false, true, true, true] })", 8},
      {cat({text("tn3"), hex("03"), text("u3"), hex("01 02 03")}), "t_u3(Tensor { shape: [3], data: [1, 2, 3] })", 9},
      {cat({text("tn3"), hex("00"), text("f6")}), "v_f6(Vector { data: [] })", 6},
      {cat({text("t3"), hex("00"), text("i5"), hex("00 00 00 07")}), "t_i5(Tensor { shape: [], data: [7] })", 9},
      {cat({text("t3"), hex("02"), text("u4"), text("3"), hex("03"), text("3"), hex("00")}),
       "t_u4(Tensor { shape: [3, 0], data: [] })", 9},
      {cat({text("q3"), hex("01"), text("i3"), text("3"), hex("02"), text("3"), hex("07"), hex("FF 01")}),
       "q_i3(StridedTensor { shape: [2], stride: [7], data: [-1, 1] })", 11},
      {cat({text("p3"), hex("00 01 80")}), "p(BitPackedTensor { bit_depth: 1, shape: [], data: [128] })", 5},
      {cat({text("w6"), hex("01 02 03 04 05 06 07 08")}), "w(WorldCoord(72623859790382856))", 10},
      {cat({text("w7"), hex("00 00 00 00 00 00 00 05"), Bytes(8, 0xEE)}), "w(WorldCoord(5))", 18},
      {cat({text("wm3"), hex("5A")}), "wm(WorldCell(6539226658941960192))", 4},
      {cat({text("wa"), hex("00")}), "wa(WaAddress { line1: None, line2: None, city: None, region: None, postal_code: None, country: None })", 3},
      {cat({text("wa"), hex("C1"), text("x"), hex("00")}), "wa(WaAddress { line1: Some(\"x\"), line2: None, city: None, region: None, postal_code: None, country: None })", 5},
  };
  // Input bytes and any error text are printed with a mismatch, since the rows have no names.
  for (const auto& c : cases) {
    std::size_t end = 0;
    Outcome o = parse_all(c.in, &end);
    EXPECT_EQ(o.value, c.value) << testing::to_hex(c.in) << " " << o.error;
    EXPECT_EQ(end, c.end) << testing::to_hex(c.in);
  }
  // A NaN is unequal to itself, so this case compares encoded bytes instead. The trailing 01 is a
  // payload bit that must survive parse and encode unchanged.
  Bytes f5nan = cat({text("tn3"), hex("01"), text("f5"), hex("7F C0 00 01")});
  std::size_t pos = 0;
  auto nan = QxdType::parse(f5nan, pos);
  // ASSERT stops the test here because the next step dereferences the result.
  ASSERT_TRUE(nan);
  Bytes again = nan->encode();
  EXPECT_EQ(Bytes(again.end() - 4, again.end()), hex("7F C0 00 01"));
}

// Both the display text and the variant are fixed for every row, so rewording a message or
// changing its category breaks this test.
TEST(Reader, RefusedForms) {
  using V = QxdError::Variant;
  // A number must use the narrowest marker that holds it. 255 under marker '4' is refused because
  // '3' would do, and signed values follow their own ranges, so 127 and -128 are refused there
  // too. The two b7 rows differ in which half holds the 1: in the low half the value is 1 and is
  // non-canonical, in the high half it is 2^64, which needs all sixteen bytes but does not fit the
  // 64-bit target.
  struct Case { Bytes in; const char* error; V variant; };
  // Several rows guard size arithmetic that would wrap in 64 bits. Four dimensions of 65536
  // multiply to 2^64, and 2^63 elements of two bytes also make 2^64, so an unchecked product would
  // be zero and pass a length check. For the p rows a depth byte of 00 means 256 bits: one sample
  // needs 32 bytes, and 2^56 samples need 2^64 bits. Other rows stop one byte short, such as 15
  // bytes for two 8-byte complex values.
  const Case cases[] = {
      {{}, "Pointer out of bounds", V::UnexpectedEofMsg},
      {cat({text("u0"), hex("01")}), "Invalid boolean value", V::InvalidDataMsg},
      {text("u1"), "Invalid size marker: 49", V::InvalidSizeMarker},
      {text("u9"), "EWE marker '9' exceeds 128 bits; no native reader", V::InvalidDataMsg},
      {cat({text("u4"), hex("01")}), "Not enough data for u4", V::UnexpectedEofMsg},
      {cat({text("b4"), hex("00 FF")}), "Non-canonical EWE: 255 fits a narrower marker than '4'", V::InvalidDataMsg},
      {cat({text("b7"), Bytes(8, 0), hex("00 00 00 00 00 00 00 01")}), "Non-canonical EWE: 1 fits a narrower marker than '7'", V::InvalidDataMsg},
      {cat({text("b7"), hex("00 00 00 00 00 00 00 01"), Bytes(8, 0)}), "Value out of range for target type", V::ValueOutOfRange},
      {cat({text("b5"), hex("01 02")}), "Not enough data for 4-byte integer", V::UnexpectedEofMsg},
      {cat({text("b"), hex("01")}), "Invalid size marker: 1", V::InvalidSizeMarker},
      {text("n"), "Not enough data for size marker", V::UnexpectedEofMsg},
      {cat({text("hc3"), hex("00 01")}), "Unknown hash algorithm: c", V::InvalidDataMsg},
      {cat({text("hc3"), hex("05 01 02")}), "Not enough data for hash", V::UnexpectedEofMsg},
      {text("h"), "Not enough data for hash algorithm", V::UnexpectedEofMsg},
      {cat({text("kq3"), hex("00 00")}), "Unknown key algorithm: q", V::InvalidDataMsg},
      {text("kv"), "Not enough data for verification key algorithm", V::UnexpectedEofMsg},
      {cat({text("hp6"), hex("FF FF FF FF FF FF FF FE")}), "Not enough data for hash", V::UnexpectedEofMsg},
      {cat({text("d3"), hex("01 80")}), "dtype must be ASCII (identifiers only)", V::InvalidDataMsg},
      {cat({text("d3"), hex("05 01 02")}), "Not enough data for dtype", V::UnexpectedEofMsg},
      {cat({text("a3"), hex("01 C3")}), "value must be ASCII", V::InvalidDataMsg},
      {cat({text("x3"), hex("02")}), "No Huffman data for non-zero char count", V::UnexpectedEofMsg},
      {cat({text("x3"), hex("02 A3")}), "Huffman decode: Premature end of Huffman bitstream", V::InvalidDataMsg},
      {text("{ab)"), "Invalid opcode: expected '}' at position 3, got ')'", V::InvalidDataMsg},
      {text("{aB}"), "Invalid opcode letters: 'aB' (must be lowercase a-z)", V::InvalidDataMsg},
      {text("{a"), "Incomplete opcode (need 3 more bytes after '{')", V::UnexpectedEofMsg},
      {text("rc"), "Incomplete colour constant (need 2 more bytes after 'r')", V::UnexpectedEofMsg},
      {text("rcz"), "Unknown colour constant: rcz", V::InvalidDataMsg},
      {text("r2xx"), "Unknown r-prefixed type: r2", V::InvalidDataMsg},
      {text("re"), "Unknown r-prefixed type: re", V::InvalidDataMsg},
      {text("r"), "Expected r subtype", V::UnexpectedEofMsg},
      {cat({text("ni"), hex("01 02 03")}), "ni", V::UnexpectedEofMsg},
      {cat({text("nh"), hex("C3 28 00")}), "Invalid UTF-8 in network field", V::InvalidDataMsg},
      {text("nq"), "Unknown network subtype: nq", V::InvalidDataMsg},
      {cat({text("ei4"), hex("00 7F")}), "Non-canonical EWE: 127 fits a narrower marker than '4'", V::InvalidDataMsg},
      {cat({text("ei4"), hex("FF 80")}), "Non-canonical EWE: -128 fits a narrower marker than '4'", V::InvalidDataMsg},
      {text("ex"), "Invalid orven time type marker: x", V::InvalidDataMsg},
      {text("efx"), "Invalid Orven Time float precision marker: x", V::InvalidDataMsg},
      {text("f7"), "Invalid float size marker", V::InvalidDataMsg},
      {cat({text("tn3"), hex("02"), text("c5")}), "Invalid vector element type: c", V::InvalidDataMsg},
      {cat({text("tn3"), hex("02"), text("u2")}), "Invalid unsigned size: 2", V::InvalidDataMsg},
      {cat({text("t3"), hex("01"), text("c5"), text("3"), hex("02")}), "Mopelt circle tensor types require 'mopelt' feature", V::Unsupported},
      {cat({text("t3"), hex("01"), text("z5"), text("3"), hex("02")}), "Invalid tensor element type: z", V::InvalidDataMsg},
      {cat({text("q3"), hex("01"), text("f9"), text("3"), hex("02"), text("3"), hex("01")}), "Invalid strided float size: 9", V::InvalidDataMsg},
      {cat({text("t3"), hex("04"), text("u3"), text("5"), hex("00 01 00 00"), text("5"), hex("00 01 00 00"),
            text("5"), hex("00 01 00 00"), text("5"), hex("00 01 00 00")}),
       "Invalid tensor: shape [65536, 65536, 65536, 65536] overflows the address space", V::InvalidTensor},
      {cat({text("tn6"), hex("80 00 00 00 00 00 00 00"), text("u4")}), "Not enough data for u16 vector", V::UnexpectedEofMsg},
      {cat({text("tn3"), hex("02"), text("j5"), Bytes(15, 0)}), "Not enough data for Complex<f32> vector", V::UnexpectedEofMsg},
      {cat({text("t3"), hex("01"), text("i7"), text("3"), hex("01"), Bytes(15, 0)}), "Not enough data for i128 tensor", V::UnexpectedEofMsg},
      {cat({text("q3"), hex("01"), text("f6"), text("3"), hex("01"), text("3"), hex("01")}), "Not enough data for strided f64 tensor", V::UnexpectedEofMsg},
      {cat({text("p3"), hex("01 00"), text("3"), hex("01"), Bytes(31, 0)}), "Not enough data for bitpacked tensor: need 32 bytes, have 31", V::UnexpectedEofMsg},
      {cat({text("p3"), hex("01 00"), text("6"), hex("01 00 00 00 00 00 00 00")}),
       "Invalid tensor: 72057594037927936 samples \xC3\x97 256 bits overflows the address space", V::InvalidTensor},
      {text("w3"), "Not enough data for w3", V::UnexpectedEofMsg},
      {text("w"), "Expected w subtype", V::UnexpectedEofMsg},
      {text("wz"), "Unknown world subtype: wz", V::InvalidDataMsg},
      {text("wm8"), "Invalid world cell size: wm8", V::InvalidDataMsg},
      {text("wm"), "Expected wm size digit", V::UnexpectedEofMsg},
      {cat({text("wa"), hex("01"), text("abc")}), "wa: unterminated string", V::UnexpectedEofMsg},
      {cat({text("wa"), hex("20 55")}), "wa: country truncated", V::UnexpectedEofMsg},
      {text("wa"), "wa: missing mask", V::UnexpectedEofMsg},
      {text("c"), "Mopelt circle types require 'mopelt' feature", V::Unsupported},
      {text("s"), "Mopelt scalar types require 'mopelt' feature", V::Unsupported},
      {text("A"), "Invalid type marker: A", V::InvalidDataMsg},
      {hex("C5"), "Invalid type marker: \xC3\x85", V::InvalidDataMsg},
  };
  // A row that parses by mistake leaves o.error empty, and the message then prints the value it
  // gave. Unsupported is distinct from invalid: c5 as a tensor element is Unsupported, while z5
  // there, or c5 in a vector, is InvalidDataMsg.
  for (const auto& c : cases) {
    Outcome o = parse_all(c.in);
    EXPECT_EQ(o.error, c.error) << testing::to_hex(c.in) << " gave " << o.value;
    EXPECT_EQ(o.variant, c.variant) << testing::to_hex(c.in);
  }
}

// The refusal comes after the marker and both value bytes have been looked at, so read_ewe has to
// put the position back itself.
TEST(Reader, FailedEweLeavesThePosition) {
  Bytes b = cat({text("b4"), hex("00 FF")});
  // Offset 1 steps over the 'b', so a reader that reset to 0 instead of to its starting point
  // would be caught.
  std::size_t pos = 1;
  EXPECT_FALSE(read_ewe(b, pos));
  EXPECT_EQ(pos, 1u);
  // 256 is the smallest value that marker '4' may carry, and success moves past the marker and two
  // bytes.
  Bytes ok = cat({text("4"), hex("01 00")});
  pos = 0;
  EXPECT_EQ(read_ewe(ok, pos), 256u);
  EXPECT_EQ(pos, 3u);
}

// Writer to reader: every kind comes back as stated (u/i as their width, rank-1
// integer tensors as vectors, v_u3 as t_u3), and refused kinds are refused.
TEST(Reader, EncodeParseMapping) {
  WaAddress wa;
  wa.city = "Oslo";
  wa.country = std::array<std::uint8_t, 2>{'N', 'O'};
  // An empty out means that encode still produces bytes but parse must refuse them.
  struct Case { QxdType in; std::optional<QxdType> out; };
  // Widths follow the value: 300 exceeds 8 bits and returns as u4, and 100000 exceeds 16 bits and
  // returns as i5. The boolean flag does not return as a flag: u(0, true) reads back as the number
  // 16, and b(7, true) reads back the same as b(7).
  const Case cases[] = {
      {QxdType::u(300), QxdType::u4(300)},
      {QxdType::u(5), QxdType::u3(5)},
      {QxdType::u(0, true), QxdType::u3(16)},
      {QxdType::i(-1), QxdType::i3(-1)},
      {QxdType::i(100000), QxdType::i5(100000)},
      {QxdType::b(7, true), QxdType::b(7)},
      {QxdType::tensor(Tensor({3}, std::vector<std::int32_t>{1, 2, 3})), QxdType::vector(std::vector<std::int32_t>{1, 2, 3})},
      {QxdType::vector(std::vector<std::uint8_t>{1, 2}), QxdType::tensor(Tensor({2}, std::vector<std::uint8_t>{1, 2}))},
      {QxdType::na(1, "h", std::nullopt), QxdType::na(1, "h", std::nullopt)},
      {QxdType::bytes(Kind::hc, {1}), std::nullopt},
      {QxdType::bytes(Kind::hk, {1}), std::nullopt},
      {QxdType::re(1), std::nullopt},
      {QxdType::r(1, 2, {}), std::nullopt},
      {QxdType::rm(ColourMatrix{}), std::nullopt},
      {QxdType::wa(wa), QxdType::wa(wa)},
  };
  for (const auto& c : cases) {
    Bytes b = c.in.encode();
    std::size_t pos = 0;
    auto r = QxdType::parse(b, pos);
    // Values are compared through debug_string, so a difference which that text does not print
    // would go unnoticed here. The position check requires the whole encoding to be consumed.
    if (c.out) {
      ASSERT_TRUE(r) << c.in.debug_string() << ": " << r.error().display();
      EXPECT_EQ(r->debug_string(), c.out->debug_string());
      EXPECT_EQ(pos, b.size());
    } else {
      EXPECT_FALSE(r) << c.in.debug_string();
    }
  }
}

// Every element type in each family, and every kind that reads back as itself.
TEST(Reader, IdentityRoundTrips) {
  // These values are picked for edges: the largest 64-bit and 128-bit unsigned numbers, the
  // smallest signed ones (2^127 converted to i128 is its minimum), negative zero, and text mixing
  // one-, two- and three-byte UTF-8. The bit-packed tensor has to be consistent: two samples of 12
  // bits are 24 bits, so exactly three data bytes.
  std::vector<QxdType> values = {
      QxdType::d("name"), QxdType::o(1ull << 40), QxdType::n(3), QxdType::z(9), QxdType::y(9), QxdType::l(77),
      QxdType::text(Kind::nu, "u"), QxdType::text(Kind::nn, ""), QxdType::nj({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}),
      QxdType::nm({1, 2, 3, 4, 5, 6}), QxdType::nc("10.0.0.0", 8), QxdType::ns("h", 80), QxdType::na(2, "x", 1),
      QxdType::u0(true), QxdType::u5(7), QxdType::u6(UINT64_MAX), QxdType::u7(~static_cast<u128>(0)),
      QxdType::i4(-300), QxdType::i6(INT64_MIN), QxdType::i7(static_cast<i128>(static_cast<u128>(1) << 127)),
      QxdType::f5(-0.0f), QxdType::f6(1e300), QxdType::j5({1, 2}), QxdType::j6({3, 4}),
      QxdType::x("h\xC3\xA9llo \xE4\xB8\xAD\t"), QxdType::a("ascii"),
      QxdType::e(OrvenTime::e7(-5)), QxdType::e(OrvenTime::f6(0.25)), QxdType::e(OrvenTime::e6(-9)),
      QxdType::wm(WorldCell{42}), QxdType::v(9, {}), QxdType::rp(7), QxdType::ra({1, 2, 3, 4}),
      QxdType::rt({1, 2, 3, 4}), QxdType::op('z', 'q'), QxdType::p(BitPackedTensor{12, {2}, {1, 2, 3}}),
  };
  // Walking the enum by number means a new kind of bytes or unit shape is tested without editing
  // this list, as long as the enumerators run from zero without gaps. Kinds of other shapes have
  // to be added to the list above by hand.
  for (std::size_t k = 0; k < kind_count; ++k) {
    Kind kind = static_cast<Kind>(k);
    // hc and hk are left out because the reader refuses them, as EncodeParseMapping expects.
    if (kind_shape(kind) == Shape::bytes && kind != Kind::hc && kind != Kind::hk) {
      values.push_back(QxdType::bytes(kind, {1, 2, 3}));
    }
    if (kind_shape(kind) == Shape::unit) values.push_back(QxdType::colour_constant(kind));
  }
  auto lists = {empty_elements(ElementType::u0)};
  (void)lists;
  for (std::size_t t = 0; t < element_type_count; ++t) {
    auto et = static_cast<ElementType>(t);
    // The list is a variant over element vectors, so resizing goes through visit. The two new
    // elements are value-initialised, which is enough to test type and length but not element
    // values.
    ElementList two = empty_elements(et);
    std::visit([](auto& v) { v.resize(2); }, two);
    // Rank 2 is deliberate: a rank-1 integer tensor may read back as a vector and would fail the
    // identity check.
    values.push_back(QxdType::tensor(Tensor({1, 2}, two)));
    values.push_back(QxdType::strided(StridedTensor({2}, {5}, two)));
    // A u3 vector reads back as a tensor, so it has no identity to test.
    if (et != ElementType::u3) values.push_back(QxdType::vector(two));
  }
  for (const QxdType& v : values) {
    Bytes b = v.encode();
    b.push_back('!');  // a following byte must be left alone
    std::size_t pos = 0;
    auto r = QxdType::parse(b, pos);
    ASSERT_TRUE(r) << v.debug_string() << ": " << r.error().display();
    EXPECT_EQ(r->debug_string(), v.debug_string());
    // The one byte subtracted is the appended '!'.
    EXPECT_EQ(pos, b.size() - 1) << v.debug_string();
  }
}

// read_ewe's short path for 1 to 8 bytes must agree with the general reader:
// value, position and error, at every width's edges and when cut short.
TEST(Reader, EweShortPathMatchesTheGeneralReader) {
  // This reference reader applies its checks in a fixed order, canonical form first and then
  // range, and restores the position after either refusal. When the raw read itself fails, the
  // position stays as read_ewe_raw left it, and read_ewe is expected to match that.
  auto general = [](base::ByteView d, std::size_t& pos) -> QxdResult<std::uint64_t> {
    std::size_t start = pos;
    auto raw = read_ewe_raw(d, pos);
    if (!raw) return std::unexpected(raw.error());
    // Widths double from marker to marker, so a value that fits in half its bits had a narrower
    // form. With two bytes the limit is 1 << 8: 255 is refused and 256 accepted. Marker '3' is
    // exempt because nothing narrower exists.
    if (raw->digit != '3' && raw->value < (static_cast<u128>(1) << (4 * raw->width))) {
      pos = start;
      return std::unexpected(QxdError::invalid("non-canonical"));
    }
    // Just the sixteen-byte width can get here with high bits set; past this check the cast to 64
    // bits loses nothing.
    if (raw->value >> 64 != 0) {
      pos = start;
      return std::unexpected(QxdError::value_out_of_range());
    }
    return static_cast<std::uint64_t>(raw->value);
  };
  std::vector<Bytes> inputs;
  for (int digit = '3'; digit <= '7'; ++digit) {
    // Markers '3' to '7' give widths of 1, 2, 4, 8 and 16 bytes.
    std::size_t w = std::size_t{1} << (digit - '3');
    // The values sit on both sides of each limit. For two bytes they are 0, 1, 255, 256, 65535 and
    // 32768: the first three are non-canonical and the rest are accepted. The sixteen-byte maximum
    // is written as ~0 because shifting a 128-bit number by 128 is undefined.
    for (u128 v : {u128{0}, u128{1}, (u128{1} << (4 * w)) - 1, u128{1} << (4 * w),
                   w == 16 ? ~u128{0} : (u128{1} << (8 * w)) - 1, u128{1} << (8 * w - 1)}) {
      Bytes b = {static_cast<std::uint8_t>(digit)};
      // Bytes go out most significant first: with w = 2 the shifts are 8 and then 0, and the cast
      // keeps the low byte.
      for (std::size_t i = 0; i < w; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * (w - 1 - i))));
      // The cuts run from an empty input, through a marker alone, to the complete number.
      for (std::size_t cut = 0; cut <= b.size(); ++cut) inputs.emplace_back(b.begin(), b.begin() + cut);
      // Surrounding bytes catch a short path that assumes the number starts at offset 0 or ends
      // with the input.
      Bytes padded = {'x'};
      padded.insert(padded.end(), b.begin(), b.end());
      padded.push_back('y');
      inputs.push_back(padded);
    }
  }
  for (const Bytes& in : inputs) {
    // Unpadded inputs begin with a digit, so a leading 'x' identifies the padded ones. The empty
    // check must come first, since the shortest cut has no in[0].
    std::size_t start = !in.empty() && in[0] == 'x' ? 1 : 0;
    std::size_t fast_pos = start, general_pos = start;
    auto fast = read_ewe(in, fast_pos);
    auto slow = general(in, general_pos);
    // This has to be an ASSERT: the branches below read the value or error of both results
    // according to fast alone.
    ASSERT_EQ(fast.has_value(), slow.has_value()) << testing::to_hex(in);
    EXPECT_EQ(fast_pos, general_pos) << testing::to_hex(in);
    if (fast) {
      EXPECT_EQ(*fast, *slow) << testing::to_hex(in);
    } else if (slow.error().message() != "non-canonical") {
      EXPECT_EQ(fast.error().display(), slow.error().display()) << testing::to_hex(in);
    } else {
      // The reference uses a short stand-alone text for this refusal, so the full wording cannot
      // be compared. rfind with position 0 tests for the prefix.
      EXPECT_EQ(fast.error().message().rfind("Non-canonical EWE: ", 0), 0u) << fast.error().display();
    }
  }
}

}  // namespace
}  // namespace qxd
