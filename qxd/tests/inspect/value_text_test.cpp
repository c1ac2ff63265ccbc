/*
 * Checks the text the inspector shows for a single value: its marker, a width digit, bracketed
 * numbers and then any content. Most tests compare with the colours stripped, and a few pin the
 * exact spans. The rest cover the escaping of text taken from a document, the withholding of
 * secret bytes and the local twelve-hour clock. Clock tests hold a ScopedTimeZone for their whole
 * body, as the expected hours depend on it.
 */
#include "qxd/inspect/value_text.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "inspect/inspect_testing.hpp"
#include "qxd/inspect/printable.hpp"
#include "qxd/inspect/spans.hpp"
#include "qxd/inspect/theme.hpp"

namespace qxd {
namespace {

using inspect_testing::plain_value;
using inspect_testing::ScopedTimeZone;

TEST(InspectValue, EveryKindInItsStoredForm) {
  WaAddress city;
  city.city = "Oslo";
  city.country = std::array<std::uint8_t, 2>{'N', 'O'};
  struct Case {
    QxdType value;
    std::string want;
  };
  // The width digit is a power of two in bits, so 255 shows as u3 (8 bits), 256 as u4 and 65536 as
  // u5. Text lengths count bytes: é and a line feed make 3. The vz row shows its length less one,
  // 3 for four bytes. Quoted text doubles a backslash and writes a line feed as \n, but leaves
  // inner quotes alone; the a3 row keeps its line feed. Scheme 200 has no name and is shown as a
  // number. In IPv6 text a single zero group is not shortened to "::".
  const Case cases[] = {
      {QxdType::u(255), "u3⦉255⦊"},
      {QxdType::u(256), "u4⦉256⦊"},
      {QxdType::u(65536), "u5⦉65536⦊"},
      {QxdType::u(4294967296ull), "u6⦉4294967296⦊"},
      {QxdType::u6(5), "u6⦉5⦊"},
      {QxdType::u3(7), "u3⦉7⦊"},
      {QxdType::u7(u128{1} << 100), "u7⦉1267650600228229401496703205376⦊"},
      {QxdType::u0(true), "u0⦉1⦊"},
      {QxdType::u0(false), "u0⦉0⦊"},
      {QxdType::o(70000), "o5⦉70000⦊"},
      {QxdType::b(12), "b3⦉12⦊"},
      {QxdType::z(9), "z3⦉9⦊"},
      {QxdType::i(-200), "i3⦉-200⦊"},
      {QxdType::i(std::numeric_limits<std::int64_t>::min()), "i6⦉-9223372036854775808⦊"},
      {QxdType::i4(-5), "i4⦉-5⦊"},
      {QxdType::i7(-(i128{1} << 70)), "i7⦉-1180591620717411303424⦊"},
      {QxdType::f5(1.5f), "f5⦉1.500000⦊"},
      {QxdType::f6(0.1), "f6⦉0.1000000000⦊"},
      {QxdType::f6(std::numeric_limits<double>::quiet_NaN()), "f6⦉NaN⦊"},
      {QxdType::f5(-std::numeric_limits<float>::infinity()), "f5⦉-inf⦊"},
      {QxdType::d("msg"), "d3⦉3⦊msg"},
      {QxdType::x("\xC3\xA9\n"), "x3⦉3⦊\"\xC3\xA9\\n\""},
      {QxdType::x("say \"hi\"\\"), "x3⦉9⦊\"say \"hi\"\\\\\""},
      {QxdType::a("line\nnext"), "a3⦉9⦊line\nnext"},
      {QxdType::na(1, "example.org", std::nullopt), "na⦉http://example.org⦊"},
      {QxdType::na(8, "example.org", 443), "na⦉wss://example.org:443⦊"},
      {QxdType::na(200, "h", std::nullopt), "na⦉200://h⦊"},
      {QxdType::text(Kind::nh, "host.lan"), "nh⦉host.lan⦊"},
      {QxdType::ni({192, 168, 1, 20}), "ni⦉192.168.1.20⦊"},
      {QxdType::nj({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), "nj⦉2001:db8::1⦊"},
      {QxdType::nj({0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}), "nj⦉2001:db8:0:1:1:1:1:1⦊"},
      {QxdType::nc("10.0.0.0", 8), "nc⦉10.0.0.0/8⦊"},
      {QxdType::nm({0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e}), "nm⦉00:1A:2B:3C:4D:5E⦊"},
      {QxdType::np(4383), "np⦉4383⦊"},
      {QxdType::ns("relay", 443), "ns⦉relay:443⦊"},
      {QxdType::wa(city), "wa⦉Oslo, NO⦊"},
      {QxdType::wa(WaAddress{}), "wa⦉⦊"},
      {QxdType::op('a', 'd'), "{ad} add"},
      {QxdType::op('z', 'z'), "{zz}"},
      {QxdType::tensor(Tensor({2, 3}, std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6})),
       "t3⦉2⦊u3 3⦉2⦊3⦉3⦊ [1,2,3,4,5,6] 2×3 u8 tensor"},
      {QxdType::v(0x7a, {1, 2, 0xab, 4}), "vz3⦉3⦊0x0102ab04"},
      {QxdType::f5(1.5f), "f5⦉1.500000⦊"},
  };
  for (const Case& c : cases) EXPECT_EQ(plain_value(c.value), c.want) << c.value.debug_string();
}

TEST(InspectValue, ByteValuesSpanThreeLinesAtLeast) {
  std::string row;
  for (int i = 0; i < 32; ++i) row += "ab";
  // The bracketed number is the length less one, so 32 bytes show 31. Empty content shows 0 as
  // well, and its blank row stays in place.
  EXPECT_EQ(plain_value(QxdType::bytes(Kind::hb, base::Bytes(32, 0xab))), "hb3⦉31⦊⦉G^0*\n" + row + "\n⦊");
  EXPECT_EQ(plain_value(QxdType::bytes(Kind::kx, {})), "kx3⦉0⦊⦉G^0*\n\n⦊");
}

TEST(InspectValue, ColoursByRole) {
  const std::string u = inspect_value(QxdType::u3(2));
  // The digit and each bracket are spans of their own even though they share a colour, so merging
  // them would break this comparison while looking the same on screen.
  EXPECT_EQ(u, styled_rgb("u", palette::marker()) + rgb_text("3", palette::bracket()) +
                   rgb_text("⦉", palette::bracket()) + styled_white("2") + rgb_text("⦊", palette::bracket()));
  const std::string d = inspect_value(QxdType::d("msg"));
  // Only the two ends are checked, which leaves the spans between them free to change.
  EXPECT_TRUE(d.starts_with(styled_rgb("d", palette::name()))) << d;
  EXPECT_TRUE(d.ends_with("\x1b[1;37mmsg\x1b[0m")) << d;
  EXPECT_TRUE(inspect_value(QxdType::i(-1)).starts_with(styled_rgb("i", palette::signed_number())));
  EXPECT_TRUE(inspect_value(QxdType::f6(1)).starts_with(styled_rgb("f", palette::float_number())));
  const std::string op = inspect_value(QxdType::op('a', 'd'));
  EXPECT_TRUE(op.ends_with(styled_rgb("add", palette::label()))) << op;
}

TEST(InspectValue, ATensorShowsItsFirst32Elements) {
  std::vector<std::uint8_t> elements(40);
  for (std::size_t i = 0; i < elements.size(); ++i) elements[i] = static_cast<std::uint8_t>(i);
  std::string shown;
  for (int i = 0; i < 32; ++i) shown += (i ? "," : "") + std::to_string(i);
  // Elements 0 to 31 are listed and ",..." stands for the other eight. The shape still gives the
  // full 40.
  EXPECT_EQ(plain_value(QxdType::tensor(Tensor({40}, elements))), "t3⦉1⦊u3 3⦉40⦊ [" + shown + ",...] 40 u8 tensor");
}

TEST(InspectValue, OtherKindsShowTheirDebugText) {
  // These kinds have no layout of their own in the report, so stripped of colour they must equal
  // debug_string exactly.
  for (const QxdType& v : {QxdType::j5({1.0f, 2.0f}), QxdType::w(WorldCoord{12345}),
                           QxdType::vector(std::vector<std::uint16_t>{1, 2}),
                           QxdType::bytes(Kind::gH, {1, 2, 3})}) {
    EXPECT_EQ(plain_value(v), v.debug_string());
  }
}

TEST(EscapeText, ControlBytesAndBinaryForm) {
  struct Case {
    std::string text, want;
  };
  std::string ten_one = "abcdefghi\x01";
  std::string ten_two = "abcdefgh\x01\x01";
  std::string fifteen(85, 'a');
  fifteen += std::string(15, '\f');
  std::string sixteen(84, 'a');
  sixteen += std::string(16, '\f');
  std::string long_binary(70, '\x02');
  // Fifteen form feeds in a hundred bytes stay text, each written as \x0C.
  std::string fifteen_want(85, 'a');
  for (int i = 0; i < 15; ++i) fifteen_want += "\\x0C";
  std::string sixteen_hex;
  for (int i = 0; i < 64; ++i) sixteen_hex += "61";
  std::string long_hex;
  for (int i = 0; i < 64; ++i) long_hex += "02";
  // Text turns into a hex dump once more than 15 in 100 of its bytes are control bytes: 1 in 10
  // stays text, 2 in 10 does not, and 15 in 100 stays where 16 does not. Tab, CR and LF are not
  // counted, or the second row, with 3 in 10, would be binary. U+FFFD makes the text binary by
  // itself. A dump shows at most 64 bytes and then an ellipsis, while the size in front is the
  // full one.
  const Case cases[] = {
      {"", ""},
      {"tab\there\r\n", "tab\\there\\r\\n"},
      {ten_one, "abcdefghi\\x01"},
      {ten_two, "<10 bytes binary> 61626364656667680101"},
      {fifteen, fifteen_want},
      {sixteen, "<100 bytes binary> " + sixteen_hex + "…"},
      {"bad \xEF\xBF\xBD", "<7 bytes binary> 62616420EFBFBD"},
      {long_binary, "<70 bytes binary> " + long_hex + "…"},
      {"\x1b[2Jgone", "\\x1B[2Jgone"},
  };
  for (const Case& c : cases) EXPECT_EQ(escape_text(c.text), c.want) << c.text;
}

// Every document text reaches the report with its control bytes written out.
TEST(InspectValue, ATerminalEscapeInADocumentTextIsWrittenOut) {
  // Three control bytes in 36 are below the share at which escape_text switches to hex, so the
  // escapes stay visible as text.
  const std::string clear = "\x1b[2J and the title set to \x1b]0;owned\x07";
  for (const QxdType& v : {QxdType::a(clear), QxdType::x(clear), QxdType::d(clear), QxdType::text(Kind::nh, clear),
                           QxdType::ns(clear, 1), QxdType::na(0, clear, std::nullopt)}) {
    // The report's own colours must go first; an ESC found after that can only have come from the
    // value.
    const std::string text = strip_report_colours(inspect_value(v));
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << v.debug_string();
    EXPECT_NE(text.find("\\x1B[2J"), std::string::npos) << text;
    EXPECT_FALSE(has_unprintable(text)) << text;
  }
  WaAddress a;
  a.line1 = "\x9b" "31m";  // a lone C1 byte
  a.line2 = "\xC2\x9B" "31m";  // C1 as UTF-8
  // Both spellings of the control character are written out byte by byte. The address parts that
  // are not set leave no gap or comma behind.
  EXPECT_EQ(plain_value(QxdType::wa(a)), "wa⦉\\x9B31m, \\xC2\\x9B31m⦊");
}

TEST(InspectValue, ASecretShowsOnlyItsLength) {
  const base::Bytes secret(32, 0x5a);
  // The header keeps its usual length less one, 31, while the line in the body gives the true
  // count of 32. The bytes 5a appear nowhere.
  for (const Kind k : {Kind::ksx, Kind::ksp, Kind::ksm}) {
    const std::string text = plain_value(QxdType::bytes(k, secret));
    EXPECT_EQ(text, std::string(kind_info(k).marker) + "3⦉31⦊⦉G^0*\n(32 secret bytes not shown)\n⦊");
  }
}

TEST(OrvenTimeText, LocalClockOnTwelveHours) {
  const ScopedTimeZone zone("UTC-2");  // two hours east of UTC
  constexpr std::int64_t kDec12 = 1797033600;  // 2026-12-12 00:00:00 UTC
  // Moves Unix seconds to the earlier Orven epoch before scaling to ticks; the extra ticks then
  // add a part of a second.
  const auto at = [](std::int64_t unix_seconds, std::int64_t extra_ticks = 0) {
    return OrvenTime::e6((unix_seconds + OrvenTime::epoch_before_unix_seconds) * OrvenTime::ticks_per_second +
                         extra_ticks);
  };
  struct Case {
    OrvenTime time;
    std::string want;
  };
  // Local time is UTC plus two hours, and hour 0 and hour 12 both print as 12: 22:30 UTC becomes
  // 12:30 AM and 10:30 UTC becomes 12:30 PM. The hour has no leading zero. At 1420407826 ticks a
  // second, 59657129 ticks are just over 0.042 s, so one tick fewer would fall short of .042. The
  // last time is too wide for a calendar date and falls back to its raw number.
  const Case cases[] = {
      {at(kDec12 - 5400), "2026-DEC-12 12:30:00.000 AM"},  // 22:30 UTC the day before
      {at(kDec12 + 10 * 3600 + 1800), "2026-DEC-12 12:30:00.000 PM"},
      {at(kDec12 + 11 * 3600 + 300), "2026-DEC-12 1:05:00.000 PM"},
      {at(kDec12 + 12 * 3600 + 309, 59'657'129), "2026-DEC-12 2:05:09.042 PM"},
      {OrvenTime::f6(static_cast<double>(kDec12 + OrvenTime::epoch_before_unix_seconds) + 0.25),
       "2026-DEC-12 2:00:00.250 AM"},
      {OrvenTime::e7(i128{1} << 100), "e7{1267650600228229401496703205376}"},
  };
  for (const Case& c : cases) EXPECT_EQ(orven_time_text(c.time), c.want);
}

TEST(OrvenTimeText, CarriesIntoThePreviousYear) {
  const ScopedTimeZone zone("UTC+5");  // five hours west
  constexpr std::int64_t kJan1 = 1798761600;  // 2027-01-01 00:00:00 UTC
  const OrvenTime t =
      OrvenTime::e6((kJan1 + 3 * 3600 + OrvenTime::epoch_before_unix_seconds) * OrvenTime::ticks_per_second);
  // 03:00 UTC less five hours is 22:00 on the day before, so day, month and year all have to step
  // back.
  EXPECT_EQ(orven_time_text(t), "2026-DEC-31 10:00:00.000 PM");
  EXPECT_EQ(plain_value(QxdType::e(t)), "e6⦉2026-DEC-31 10:00:00.000 PM⦊");
}

}  // namespace
}  // namespace qxd
