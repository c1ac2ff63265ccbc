#include "qxd/inspect/hex_dump.hpp"

#include <gtest/gtest.h>

#include "qxd/inspect/spans.hpp"

namespace qxd {
namespace {

base::Bytes counting_bytes(std::size_t n) {
  base::Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i);
  return b;
}

std::string lower_hex_of(base::ByteView b) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (auto c : b) s += {kHex[c >> 4], kHex[c & 15]};
  return s;
}

TEST(HexLimit, ReadFromAVariable) {
  struct Case {
    std::optional<std::string_view> value;
    std::uint64_t want;
  };
  const Case cases[] = {
      {std::nullopt, 32},       {"8", 8},     {" 8 ", 8},    {"+8", 8},    {"\u3000" "8\u2003", 8},
      {"0", 0},                 {"-1", 32},   {"8x", 32},    {"", 32},     {"+", 32},
      {"-", 32},                {"++8", 32},  {"18446744073709551615", UINT64_MAX},
      {"100000000000000000000", 32},  // 21 digits
      {"18446744073709551616", 32},   {"\xff" "8", 32},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_hex_limit(c.value), c.want) << (c.value ? *c.value : "(unset)");
}

TEST(HexRows, ThirtyTwoBytesARow) {
  EXPECT_EQ(hex_rows({}), std::vector<std::string>{""});
  EXPECT_EQ(hex_rows(base::Bytes{0xAB}), std::vector<std::string>{"ab"});
  const base::Bytes b = counting_bytes(70);
  EXPECT_EQ(hex_rows(b), (std::vector<std::string>{lower_hex_of(base::ByteView(b).first(32)),
                                                   lower_hex_of(base::ByteView(b).subspan(32, 32)),
                                                   lower_hex_of(base::ByteView(b).last(6))}));
}

TEST(HexDump, HeadAndTailUnderTheLimits) {
  const base::Bytes b100 = counting_bytes(100);
  const base::ByteView v(b100);
  const HexDump zero_head = hex_dump(v, {0, 32});
  EXPECT_EQ(zero_head.head, std::vector<std::string>{""});
  EXPECT_EQ(zero_head.omission, "... 68 bytes omitted ...");
  EXPECT_EQ(zero_head.tail, std::vector<std::string>{lower_hex_of(v.last(32))});

  const HexDump head40 = hex_dump(v, {40, 8});
  EXPECT_EQ(head40.head, (std::vector<std::string>{lower_hex_of(v.first(32)), lower_hex_of(v.subspan(32, 8))}));
  EXPECT_EQ(head40.omission, "... 52 bytes omitted ...");

  EXPECT_FALSE(hex_dump(base::ByteView(b100).first(64), {32, 32}).omission);
  EXPECT_EQ(hex_dump(base::ByteView(b100).first(65), {32, 32}).omission, "... 1 bytes omitted ...");
  const HexDump huge = hex_dump(v, {UINT64_MAX, 5});
  EXPECT_FALSE(huge.omission);
  EXPECT_TRUE(huge.tail.empty());
}

TEST(ByteValue, MarkerLengthAndRows) {
  const base::Bytes sig = counting_bytes(64);
  const base::ByteView v(sig);
  EXPECT_EQ(strip_report_colours(render_byte_value("ge", sig)),
            "ge3⦉63⦊⦉G^0*\n" + lower_hex_of(v.first(32)) + "\n" + lower_hex_of(v.last(32)) + "\n⦊");
  const base::Bytes long_key = counting_bytes(65);
  EXPECT_EQ(strip_report_colours(render_byte_value("kx", long_key)),
            "kx3⦉64⦊⦉G^0*\n" + lower_hex_of(base::ByteView(long_key).first(32)) + "\n... 1 bytes omitted ...\n" +
                lower_hex_of(base::ByteView(long_key).last(32)) + "\n⦊");
  EXPECT_EQ(strip_report_colours(render_byte_value("ke", {})), "ke3⦉0⦊⦉G^0*\n\n⦊");
  // The omission is dimmed, the rows white, the marker in the hash colour.
  const std::string coloured = render_byte_value("kx", long_key);
  EXPECT_TRUE(coloured.starts_with(styled_rgb("kx", palette::hash())));
  EXPECT_NE(coloured.find("\x1b[2m... 1 bytes omitted ...\x1b[0m"), std::string::npos);
  EXPECT_TRUE(strip_report_colours(render_byte_value("xy", {})).starts_with("xy"));
  EXPECT_TRUE(render_byte_value("xy", {}).starts_with(styled_rgb("xy", palette::label())));
  EXPECT_TRUE(render_byte_value("vq", {}).starts_with(styled_rgb("vq", palette::data())));
}

TEST(WrappedData, OneLineOrRowsBelow) {
  EXPECT_EQ(strip_report_colours(render_wrapped_data(0x7a, base::Bytes{0xde, 0xad, 0xbe, 0xef})),
            "vz3⦉3⦊0xdeadbeef");
  const base::Bytes b40 = counting_bytes(40);
  EXPECT_EQ(strip_report_colours(render_wrapped_data('z', b40)),
            "vz3⦉39⦊0x\n        " + lower_hex_of(base::ByteView(b40).first(32)) + "\n        " +
                lower_hex_of(base::ByteView(b40).last(8)));
  EXPECT_EQ(strip_report_colours(render_wrapped_data(0xe9, {})), "v\u00e93⦉0⦊0x");
  EXPECT_EQ(strip_report_colours(render_wrapped_data(0x1b, {})), "v\\x1B3⦉0⦊0x");
  const base::Bytes b70 = counting_bytes(70);
  EXPECT_EQ(strip_report_colours(render_wrapped_data('z', b70)),
            "vz3⦉69⦊0x\n        " + lower_hex_of(base::ByteView(b70).first(32)) + "\n        ... 6 bytes omitted ...\n        " +
                lower_hex_of(base::ByteView(b70).last(32)));
}

}  // namespace
}  // namespace qxd
