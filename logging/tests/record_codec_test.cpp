// Records are written by a path of their own; their bytes must stay those the
// general document builder gives for the same content, or files written before
// and after would differ.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/encoding.hpp"
#include "primitives/blake3.hpp"
#include "qxd/builder.hpp"
#include "qxd/section.hpp"
#include "record_codec.hpp"

namespace logging {
namespace {

// Builds the expected bytes through the document builder: level and message first, then one "val"
// entry for each value in the order given. The creation time comes from the argument, so a record
// and its expectation can carry the same time.
base::Bytes built(Level level, std::string_view message, std::span<const LogValue> values, std::int64_t time) {
  qxd::QxdSection section("log");
  section.add_value("lvl", qxd::QxdType::u(static_cast<std::uint8_t>(level)));
  section.add_value("msg", qxd::QxdType::x(std::string(message)));
  for (const LogValue& v : values) section.add_value("val", detail::log_value_qxd(v));
  auto builder = qxd::QxdBuilder::without_creation_time();
  builder.with_creation_time(qxd::QxdType::e(qxd::OrvenTime::e6(time))).add_section(std::move(section));
  return std::move(builder).build().value();
}

TEST(RecordCodec, SameBytesAsTheBuilder) {
  const std::array<std::uint8_t, 16> v6 = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7};
  // The integers include 0, UINT64_MAX and INT64_MIN. -0.0 equals 0.0 in a numeric comparison and
  // differs only in its sign bit, so it takes a comparison of bytes to tell them apart. The last
  // text ends in an e followed by a separate combining accent.
  const std::vector<LogValue> every_kind = {
      LogValue::of_unsigned(0),
      LogValue::of_unsigned(UINT64_MAX),
      LogValue::of_signed(INT64_MIN),
      LogValue::of_signed(-12),
      LogValue::of_float(-0.0),
      LogValue::of_float(1e300),
      LogValue::of_flag(true),
      LogValue::of_flag(false),
      LogValue::of_text(""),
      LogValue::of_text("peer 7f3a91"),
      LogValue::of_text("ünïcode ✓ e\u0301"),
      LogValue::of_addr(SocketAddr::v4({10, 0, 0, 1}, 4383)),
      LogValue::of_addr(SocketAddr::v6(v6, 65535)),
      LogValue::of_version(9),
  };
  // The times include zero, a negative one and both int64 limits. 0xff and 0xfe never occur in
  // valid UTF-8, and 0xc3 alone is a lead byte with no continuation, so the two paths have to
  // agree on malformed text too.
  struct Case {
    Level level;
    std::string message;
    std::vector<LogValue> values;
    std::int64_t time;
  } cases[] = {
      {Level::trace, "", {}, 0},
      {Level::debug, "plain", {}, -1},
      {Level::info, "CHAT: sent {} bytes to {} (skew {})",
       {LogValue::of_unsigned(4096), LogValue::of_text("peer 7f3a91"), LogValue::of_signed(-12)},
       2'600'000'000'000'000'000},
      {Level::warn, "ünïcode ✓ {} — 日本語", {LogValue::of_text("✓")}, INT64_MAX},
      {Level::error, "bad utf-8 \xff\xfe {}", {LogValue::of_text("\xc3")}, INT64_MIN},
      {Level::info, std::string(3'000, 'w'), {}, 5},
      {Level::info, "every kind", every_kind, 5},
      // A value whose bytes read as a signature run: the provenance hash zeroes it.
      {Level::info, "{}", {LogValue::of_unsigned(0x6765'3301'AABB'0000ull)}, 5},
      {Level::info, "{}", {LogValue::of_addr(SocketAddr::v4({'g', 'e', '3', 0}, 0x2233))}, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detail::encode_log_record(c.level, c.message, c.values, c.time),
              built(c.level, c.message, c.values, c.time))
        << c.message.substr(0, 40);
  }
}

TEST(RecordCodec, EveryMessageLengthAcrossTheWidthSteps) {
  // The record passes 255 bytes (and its header's numbers change width) on the way.
  const LogValue values[] = {LogValue::of_unsigned(7)};
  std::string message;
  // The letter is added after the comparison, so round n checks a message of exactly n bytes, from
  // 0 to 299. Stepping by one leaves no gap in which a width change could hide.
  for (std::size_t n = 0; n < 300; ++n) {
    ASSERT_EQ(detail::encode_log_record(Level::info, message, values, 11), built(Level::info, message, values, 11))
        << n;
    message.push_back(static_cast<char>('a' + n % 26));
  }
}

TEST(RecordCodec, AppendsAfterWhatTheBufferHolds) {
  base::Bytes out = {1, 2, 3};
  detail::append_log_record(out, Level::warn, "x {}", {{LogValue::of_signed(-3)}}, 9);
  // The inner braces make a temporary array of one value for the span to view; it lives until the
  // end of this statement, long enough for the call.
  const base::Bytes alone = built(Level::warn, "x {}", {{LogValue::of_signed(-3)}}, 9);
  // Stops here on a mismatch, since the slices below step three bytes into the buffer.
  ASSERT_EQ(out.size(), 3 + alone.size());
  EXPECT_EQ(base::Bytes(out.begin(), out.begin() + 3), (base::Bytes{1, 2, 3}));
  EXPECT_EQ(base::Bytes(out.begin() + 3, out.end()), alone);
}

// Log files are read back by later builds: a record's bytes are pinned by digest.
TEST(RecordCodec, StoredBytesAreFixed) {
  const LogValue values[] = {LogValue::of_unsigned(4096), LogValue::of_signed(-12), LogValue::of_float(0.25),
                             LogValue::of_flag(true), LogValue::of_text("peer 7f3a91"),
                             LogValue::of_addr(SocketAddr::v4({10, 0, 0, 1}, 4383)), LogValue::of_version(9)};
  struct Case {
    const char* name;
    std::string message;
    const char* digest;
  };
  // Both messages get the same seven values: the first has a placeholder for each, the second has
  // none.
  const Case cases[] = {
      {"every kind", "CHAT: {} {} {} {} {} {} {}", "8470a78ee785417365a0957676bb9855cc60686c878d74eeb2b6fd4d89b65ef0"},
      {"long message", std::string(300, 'm'), "25318e12a009e741ebd80eee0230f8b60c7b8a6b9386c369bb9fac6072ec46c9"},
  };
  for (const Case& c : cases) {
    const base::Bytes record = detail::encode_log_record(Level::info, c.message, values, 2'600'000'000'000'000'000);
    // The comparison with the builder would still pass if codec and builder changed in the same
    // way; a fixed digest fails then too. The record's time is a constant, so the digest does not
    // depend on when the test runs.
    EXPECT_EQ(base::to_hex(primitives::blake3(record)), c.digest) << c.name;
  }
}

}  // namespace
}  // namespace logging
