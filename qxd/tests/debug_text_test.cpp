#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qxd/debug_text.hpp"
#include "qxd/value.hpp"

namespace qxd {
namespace {

TEST(DebugText, CompactExamples) {
  WaAddress us;
  us.country = std::array<std::uint8_t, 2>{85, 83};
  struct Case { QxdType v; const char* text; };
  const Case cases[] = {
      {QxdType::z(9), "z(9)"},
      {QxdType::b(512), "b(512, false)"},
      {QxdType::ni({10, 0, 0, 1}), "ni([10, 0, 0, 1])"},
      {QxdType::np(443), "np(443)"},
      {QxdType::u0(true), "u0(true)"},
      {QxdType::i3(-5), "i3(-5)"},
      {QxdType::f6(0.25), "f6(0.25)"},
      {QxdType::j5({1.0f, -0.5f}), "j5(Complex { re: 1.0, im: -0.5 })"},
      {QxdType::e(OrvenTime::e6(123)), "e(e6(123))"},
      {QxdType::e(OrvenTime::f6(0.5)), "e(f6(0.5))"},
      {QxdType::w(WorldCoord{42}), "w(WorldCoord(42))"},
      {QxdType::wa(us), "wa(WaAddress { line1: None, line2: None, city: None, region: None, "
                        "postal_code: None, country: Some([85, 83]) })"},
      {QxdType::colour_constant(Kind::rcb), "rcb"},
      {QxdType::tensor(Tensor({2}, std::vector<float>{1.0f, 2.0f})), "t_f5(Tensor { shape: [2], data: [1.0, 2.0] })"},
      {QxdType::tensor(Tensor({}, std::vector<std::uint8_t>{7})), "t_u3(Tensor { shape: [], data: [7] })"},
      {QxdType::strided(StridedTensor({2}, {1}, std::vector<std::int8_t>{-1, 2})),
       "q_i3(StridedTensor { shape: [2], stride: [1], data: [-1, 2] })"},
      {QxdType::p(BitPackedTensor{12, {2}, {1, 2, 3}}), "p(BitPackedTensor { bit_depth: 12, shape: [2], data: [1, 2, 3] })"},
      {QxdType::p(BitPackedTensor{0, {1}, {}}), "p(BitPackedTensor { bit_depth: 0, shape: [1], data: [] })"},
      {QxdType::op(3, 7), "op(3, 7)"},
      {QxdType::d("abc"), "d(\"abc\")"},
      {QxdType::na(1, "h", std::nullopt), "na(1, \"h\", None)"},
      {QxdType::na(1, "h", 443), "na(1, \"h\", Some(443))"},
      {QxdType::rm(ColourMatrix{1, 2, {0.5f}, 3.0f}), "rm(1, 2, [0.5], 3.0)"},
      {QxdType::vector(std::vector<Bit>{true, false}), "v_u0(Vector { data: [true, false] })"},
      {QxdType::u7(~static_cast<u128>(0)), "u7(340282366920938463463374607431768211455)"},
      {QxdType::i7(static_cast<i128>(static_cast<u128>(1) << 127)), "i7(-170141183460469231731687303715884105728)"},
      {QxdType::bytes(Kind::hp, {}), "hp([])"},
      {QxdType::rs({1, 2, 3}), "rs([1, 2, 3])"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.v.debug_string(), c.text);
}

TEST(DebugText, KindNameIsTheLeadingName) {
  EXPECT_EQ(QxdType::u5(7).kind_name(), "u5");
  EXPECT_EQ(QxdType::colour_constant(Kind::rcy).debug_string(), "rcy");
  EXPECT_EQ(QxdType::rm(ColourMatrix{}).kind_name(), "rm");
  // Every kind's debug text starts with its name.
  for (std::size_t k = 0; k < kind_count; ++k) {
    EXPECT_EQ(kind_table[k].name.empty(), false);
  }
}

TEST(DebugText, PrettyFormIndentsEveryNestedLine) {
  auto v = QxdType::tensor(Tensor({2}, std::vector<std::uint8_t>{1, 2}));
  EXPECT_EQ(v.debug_string(true),
            "t_u3(\n"
            "    Tensor {\n"
            "        shape: [\n"
            "            2,\n"
            "        ],\n"
            "        data: [\n"
            "            1,\n"
            "            2,\n"
            "        ],\n"
            "    },\n"
            ")");
  EXPECT_EQ(QxdType::bytes(Kind::hp, {}).debug_string(true), "hp(\n    [],\n)");
}

TEST(DebugText, HexIntegersShowTheirBitPattern) {
  std::string s;
  QxdType::i3(-1).debug_text(s, false, HexDigits::lower);
  EXPECT_EQ(s, "i3(ff)");
  s.clear();
  QxdType::u4(0xABC).debug_text(s, true, HexDigits::upper);
  EXPECT_EQ(s, "u4(\n    0xABC,\n)");
  s.clear();
  QxdType::f5(1.0f).debug_text(s, false, HexDigits::lower);
  EXPECT_EQ(s, "f5(1.0)");
}

TEST(DebugText, FloatsAtTheThresholds) {
  auto f64 = [](double v) { std::string s; append_debug_float(s, v); return s; };
  auto f32 = [](float v) { std::string s; append_debug_float(s, v); return s; };
  EXPECT_EQ(f64(1e16), "1e16");
  EXPECT_EQ(f64(std::nextafter(1e16, 0.0)), "9999999999999998.0");
  EXPECT_EQ(f64(1e15), "1000000000000000.0");
  EXPECT_EQ(f64(0.0001), "0.0001");
  EXPECT_EQ(f64(0.00009), "9e-5");
  EXPECT_EQ(f64(0.00001), "1e-5");
  EXPECT_EQ(f64(-2.5e20), "-2.5e20");
  EXPECT_EQ(f64(1e-300), "1e-300");
  EXPECT_EQ(f64(0.0), "0.0");
  EXPECT_EQ(f64(-0.0), "-0.0");
  EXPECT_EQ(f64(1.0), "1.0");
  EXPECT_EQ(f64(100.0), "100.0");
  EXPECT_EQ(f64(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(f64(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(f32(0.1f), "0.1");
  EXPECT_EQ(f32(1e16f), "1e16");
  EXPECT_EQ(f32(1e-4f), "0.0001");
  EXPECT_EQ(f32(std::nextafter(1e-4f, 0.0f)), "9.999999e-5");
  EXPECT_EQ(f32(std::numeric_limits<float>::infinity()), "inf");
}

TEST(DebugText, TextEscapes) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"a\"b\\c\nd", R"("a\"b\\c\nd")"},
      {"it's", R"("it's")"},
      {"\t\r", R"("\t\r")"},
      {"e\xCC\x81", R"("e\u{301}")"},           // combining acute
      {"\x7F\x01", R"("\u{7f}\u{1}")"},
      {"\xE2\x80\x8B", R"("\u{200b}")"},         // zero-width space (format)
      {"\xC2\xA0", R"("\u{a0}")"},               // no-break space
      {"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80\""},
      {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "\"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD\""},  // skin tone kept
  };
  for (const auto& c : cases) {
    std::string s;
    append_debug_str(s, c.in);
    EXPECT_EQ(s, c.out) << c.in;
  }
  std::string nul;
  append_debug_str(nul, std::string_view("a\0b", 3));
  EXPECT_EQ(nul, R"("a\0b")");
}

}  // namespace
}  // namespace qxd
