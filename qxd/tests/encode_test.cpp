#include <gtest/gtest.h>

#include "qxd/encode.hpp"
#include "qxd/value.hpp"
#include "test_util.hpp"

namespace qxd {
namespace {

using testing::hex;

Bytes zeros(std::size_t n) { return Bytes(n, 0); }

TEST(Encode, ValueLayouts) {
  WaAddress us;
  us.country = std::array<std::uint8_t, 2>{'U', 'S'};
  WaAddress empty_line;
  empty_line.line1 = "";
  struct Case { QxdType v; const char* bytes; };
  const Case cases[] = {
      {QxdType::d("abc"), "64 33 03 61 62 63"},
      {QxdType::z(9), "7A 33 09"},
      {QxdType::d(""), "64 33 00"},
      {QxdType::b(300, true), "62 34 01 2C"},
      {QxdType::b(300, false), "62 34 01 2C"},
      {QxdType::l(5, true), "6C 33 05"},
      {QxdType::u0(true), "75 FF"},
      {QxdType::u0(false), "75 00"},
      {QxdType::u4(5), "75 34 00 05"},
      {QxdType::i(-2), "69 33 FE"},
      {QxdType::i3(-2), "69 33 FE"},
      {QxdType::u3(200), "75 33 C8"},
      {QxdType::u(5), "75 33 05"},
      {QxdType::u(0, true), "75 33 10"},
      {QxdType::u7(1), "75 37 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01"},
      {QxdType::i7(-1), "69 37 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"},
      {QxdType::f5(1.0f), "66 35 3F 80 00 00"},
      {QxdType::j5({1.0f, -1.0f}), "6A 35 3F 80 00 00 BF 80 00 00"},
      {QxdType::f6(1.0), "66 36 3F F0 00 00 00 00 00 00"},
      {QxdType::e(OrvenTime::e6(1)), "65 36 00 00 00 00 00 00 00 01"},
      {QxdType::e(OrvenTime::f5(1.0f)), "65 66 35 3F 80 00 00"},
      {QxdType::e(OrvenTime::e5(-1)), "65 35 FF FF FF FF"},
      {QxdType::na(1, "h", 443), "6E 61 01 68 00 01 BB"},
      // Without a port the two port bytes are 00 00, so what follows is not taken for one.
      {QxdType::na(1, "h", std::nullopt), "6E 61 01 68 00 00 00"},
      {QxdType::np(443), "6E 70 01 BB"},
      {QxdType::ni({192, 168, 0, 1}), "6E 69 C0 A8 00 01"},
      {QxdType::nc("10.0.0.0", 8), "6E 63 31 30 2E 30 2E 30 2E 30 00 08"},
      {QxdType::ns("h", 80), "6E 73 68 00 00 50"},
      {QxdType::text(Kind::nh, "h"), "6E 68 68 00"},
      {QxdType::wa(us), "77 61 20 55 53"},
      {QxdType::wa(empty_line), "77 61 01 00"},
      {QxdType::wa(WaAddress{}), "77 61 00"},
      {QxdType::w(WorldCoord{0x0102030405060708}), "77 36 01 02 03 04 05 06 07 08"},
      {QxdType::wm(WorldCell{1}), "77 6D 36 00 00 00 00 00 00 00 01"},
      {QxdType::v(2, {0xAA, 0xBB}), "76 02 33 10 AA BB"},
      {QxdType::r(10, 8, {}), "72 41 38"},
      {QxdType::r(3, 1, {0x05}), "72 33 31 05"},
      {QxdType::op('a', 'b'), "7B 61 62 7D"},
      {QxdType::colour_constant(Kind::rcb), "72 63 62"},
      {QxdType::re(7), "72 65 07"},
      {QxdType::rx(0x102), "72 78 01 02"},
      {QxdType::rs({1, 2, 3}), "72 73 00 01 00 02 00 03"},
      {QxdType::ru({1, 2, 3}), "72 75 01 02 03"},
      {QxdType::rm(ColourMatrix{1, 300, {1.0f}, -1.0f}), "72 6D 33 01 34 01 2C 3F 80 00 00 BF 80 00 00"},
      {QxdType::bytes(Kind::ke, {}), "6B 65 36 FF FF FF FF FF FF FF FF"},
      {QxdType::bytes(Kind::kvf, {1}), "6B 76 66 33 00 01"},
      {QxdType::x(""), "78 33 00"},
      {QxdType::x("te"), "78 33 02 A3 00"},
      {QxdType::x("e\xCC\x81"), "78 33 01 9F C0"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::to_hex(c.v.encode()), testing::to_hex(hex(c.bytes))) << c.v.debug_string();

  Bytes hp = hex("68 70 33 1F");
  Bytes z32 = zeros(32);
  hp.insert(hp.end(), z32.begin(), z32.end());
  EXPECT_EQ(QxdType::bytes(Kind::hp, zeros(32)).encode(), hp);
  Bytes ge = QxdType::bytes(Kind::ge, zeros(64)).encode();
  EXPECT_EQ(Bytes(ge.begin(), ge.begin() + 4), hex("67 65 33 3F"));
  EXPECT_EQ(ge.size(), 68u);
}

TEST(Encode, TensorLayouts) {
  struct Case { QxdType v; const char* bytes; };
  const Case cases[] = {
      {QxdType::vector(std::vector<std::uint16_t>{1, 2}), "74 6E 33 02 75 34 00 01 00 02"},
      {QxdType::vector(std::vector<Bit>{true, false, true}), "74 6E 33 03 75 30 A0"},
      {QxdType::vector(std::vector<Bit>(9, true)), "74 6E 33 09 75 30 FF 80"},
      {QxdType::vector(std::vector<double>{}), "74 6E 33 00 66 36"},
      {QxdType::tensor(Tensor({3}, std::vector<std::uint8_t>{1, 2, 3})), "74 6E 33 03 75 33 01 02 03"},
      {QxdType::vector(std::vector<std::uint8_t>{1, 2, 3}), "74 6E 33 03 75 33 01 02 03"},
      {QxdType::tensor(Tensor({1, 3}, std::vector<std::uint8_t>{1, 2, 3})), "74 33 02 75 33 33 01 33 03 01 02 03"},
      {QxdType::tensor(Tensor({2}, std::vector<float>{1.0f, -1.0f})), "74 33 01 66 35 33 02 3F 80 00 00 BF 80 00 00"},
      {QxdType::tensor(Tensor({}, std::vector<std::int32_t>{7})), "74 33 00 69 35 00 00 00 07"},
      {QxdType::strided(StridedTensor({2}, {1}, std::vector<std::int8_t>{-1, 1})), "71 33 01 69 33 33 02 33 01 FF 01"},
      {QxdType::vector(std::vector<Complex<float>>{{1.0f, -1.0f}}), "74 6E 33 01 6A 35 3F 80 00 00 BF 80 00 00"},
      {QxdType::vector(std::vector<std::int64_t>{-2}), "74 6E 33 01 69 36 FF FF FF FF FF FF FF FE"},
      {QxdType::p(BitPackedTensor{4, {3}, {0x12, 0x30}}), "70 33 01 04 33 03 12 30"},
      {QxdType::p(BitPackedTensor{12, {3}, Bytes(5, 0)}), "70 33 01 0C 33 03 00 00 00 00 00"},
      // Rank 0 (a document may carry it): one element, no dimensions.
      {QxdType::p(BitPackedTensor{8, {}, {0x7F}}), "70 33 00 08 7F"},
  };
  for (const auto& c : cases) EXPECT_EQ(testing::to_hex(c.v.encode()), testing::to_hex(hex(c.bytes))) << c.v.debug_string();
  EXPECT_EQ(QxdType::p(BitPackedTensor{0, {1}, Bytes(32, 1)}).encode().size(), 6u + 32u);
}

TEST(EncodeDeathTest, BitPackedLengthRules) {
  EXPECT_DEATH(QxdType::p(BitPackedTensor{4, {3}, Bytes(3, 0)}).encode(),
               "Bitpacked tensor data length 3 doesn't match expected 2 bytes for 3 elements");
  EXPECT_DEATH(QxdType::p(BitPackedTensor{1, {1ull << 32, 1ull << 32}, {}}).encode(),
               "bit-packed tensor shape overflows the address space: shape \\[4294967296, 4294967296\\] overflows");
  EXPECT_DEATH(QxdType::p(BitPackedTensor{0, {1ull << 60}, {}}).encode(),
               "bit-packed tensor bit length overflows the address space");
}

TEST(Encode, ShapeElementCount) {
  EXPECT_EQ(shape_element_count({}), 1u);
  EXPECT_EQ(shape_element_count({2, 3}), 6u);
  EXPECT_EQ(shape_element_count({5, 0}), 0u);
  auto err = shape_element_count({1ull << 32, 1ull << 32});
  ASSERT_FALSE(err);
  EXPECT_EQ(err.error(), "shape [4294967296, 4294967296] overflows the address space");
}

TEST(Encode, SocketAddresses) {
  EXPECT_EQ(encode_socket_addr({std::array<std::uint8_t, 4>{192, 168, 1, 2}, 8080}), hex("C0 A8 01 02 1F 90"));
  std::array<std::uint8_t, 16> loop{};
  loop[15] = 1;
  EXPECT_EQ(encode_socket_addr({loop, 443}), hex("00000000000000000000000000000001 01 BB"));
}

}  // namespace
}  // namespace qxd
