/*
 * Checks how bytes become log entries, with all input built in memory, so no sink or log file
 * takes part. Records come either from the log's own encoder or from QxdBuilder, which allows
 * shapes such as a missing level or a float time, and are joined into one stream for
 * parse_log_records. The tests then compare the entries and the consumed offset, from which a
 * reader goes on later. The last test maps single values with log_value_from_qxd.
 */
#include <gtest/gtest.h>

#include "logging/log_reader.hpp"
#include "qxd/builder.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/section.hpp"
#include "record_codec.hpp"

namespace logging {
namespace {

// Fixed, so that a parsed time can be compared exactly; it fits in a signed 64-bit integer.
constexpr std::int64_t kTime = 2'600'000'000'000'000'000;

base::Bytes record(std::string_view msg, std::vector<LogValue> values = {}, Level level = Level::info) {
  return detail::encode_log_record(level, msg, values, kTime);
}

// With nullopt the document carries no creation time. A failed build ends the test at value()
// instead of giving back empty bytes.
base::Bytes document(qxd::QxdSection section, std::optional<qxd::QxdType> time) {
  qxd::QxdBuilder builder;
  builder.with_creation_time(std::move(time)).add_section(std::move(section));
  return std::move(builder).build().value();
}

base::Bytes concat(std::initializer_list<base::ByteView> parts) {
  base::Bytes out;
  for (auto p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(ParseLog, EmptyInput) {
  auto parsed = parse_log_records({});
  EXPECT_TRUE(parsed.entries.empty());
  EXPECT_EQ(parsed.consumed, 0u);
}

TEST(ParseLog, EntryFieldsFromARecord) {
  base::Bytes r = record("n={}", {LogValue::of_unsigned(7)}, Level::warn);
  auto parsed = parse_log_records(r);
  ASSERT_EQ(parsed.entries.size(), 1u);
  const LogEntry& e = parsed.entries[0];
  EXPECT_EQ(e.text, "n=7");
  EXPECT_EQ(e.raw, r);
  EXPECT_EQ(e.time, kTime);
  EXPECT_EQ(e.level, 3);
  EXPECT_EQ(parsed.consumed, r.size());
}

// The skipped bytes count as consumed too. The last good record stands behind the damaged one, so
// the test also shows that the parser finds its way back after damage.
TEST(ParseLog, GarbageBetweenRecordsIsSkipped) {
  base::Bytes a = record("first");
  base::Bytes b = record("second");
  const base::Bytes junk = {0x01, 0x02, 0x03};
  base::Bytes broken = record("broken");
  broken[4] = 'q';  // the version value is damaged
  base::Bytes all = concat({a, junk, b, broken, a});
  auto parsed = parse_log_records(all);
  ASSERT_EQ(parsed.entries.size(), 3u);
  EXPECT_EQ(parsed.entries[0].text, "first");
  EXPECT_EQ(parsed.entries[1].text, "second");
  EXPECT_EQ(parsed.entries[2].text, "first");
  EXPECT_EQ(parsed.consumed, all.size());
}

TEST(ParseLog, IncompleteTailIsLeftUnconsumed) {
  base::Bytes a = record("whole");
  base::Bytes b = record("being written");
  // Cuts 4 and 5 fall just before and just after the version byte that the test above damages; the
  // last cut lacks a single byte.
  for (std::size_t cut : {std::size_t{1}, std::size_t{4}, std::size_t{5}, b.size() / 2, b.size() - 1}) {
    base::Bytes all = concat({a, base::ByteView(b).first(cut)});
    auto parsed = parse_log_records(all);
    ASSERT_EQ(parsed.entries.size(), 1u) << cut;
    EXPECT_EQ(parsed.consumed, a.size()) << cut;
    // Parsing on from the consumed offset once the rest arrived.
    base::Bytes later = concat({base::ByteView(all).subspan(parsed.consumed), base::ByteView(b).subspan(cut)});
    // The input is now exactly the second record: its first part was left unconsumed, and the rest
    // follows it.
    auto more = parse_log_records(later);
    ASSERT_EQ(more.entries.size(), 1u);
    EXPECT_EQ(more.entries[0].text, "being written");
  }
}

TEST(ParseLog, UnusualRecords) {
  qxd::QxdSection no_level("log");
  no_level.add_value("msg", qxd::QxdType::x("no level {}"));
  qxd::QxdSection ascii("log");
  ascii.add_value("lvl", qxd::QxdType::u3(1));
  ascii.add_value("msg", qxd::QxdType::a("ascii {}"));
  ascii.add_value("val", qxd::QxdType::u(5));
  qxd::QxdSection odd_level("log");
  // A signed level is not taken as a level, while the unsigned one above is.
  odd_level.add_value("lvl", qxd::QxdType::i(2));
  // Two placeholders share one usable value: 3 fills the first and the second becomes nothing,
  // which leaves the space at the end.
  odd_level.add_value("msg", qxd::QxdType::x("{} {}"));
  odd_level.add_field("val", {});
  odd_level.add_value("val", qxd::QxdType::n(3));

  base::Bytes all = concat({document(no_level, std::nullopt),
                            document(ascii, qxd::QxdType::e(qxd::OrvenTime::f6(1.0))),
                            document(odd_level, qxd::QxdType::e(qxd::OrvenTime::e5(-4)))});
  auto parsed = parse_log_records(all);
  ASSERT_EQ(parsed.entries.size(), 3u);
  EXPECT_FALSE(parsed.entries[0].level);
  EXPECT_EQ(parsed.entries[0].text, "no level {}");
  // A missing creation time reads as 0, the same as a float one.
  EXPECT_EQ(parsed.entries[0].time, 0);
  EXPECT_EQ(parsed.entries[1].level, 1);
  EXPECT_EQ(parsed.entries[1].text, "");  // an ASCII template does not count
  EXPECT_EQ(parsed.entries[1].time, 0);   // float time
  EXPECT_FALSE(parsed.entries[2].level);
  EXPECT_EQ(parsed.entries[2].text, "3 ");  // the empty "val" is skipped
  EXPECT_EQ(parsed.entries[2].time, -4);
}

// Wide integers keep their low 64 bits: 2^100 has none set there, so 0 is expected. The five-byte
// vector and the e6 time are expected as text equal to their own debug_string().
TEST(LogValueFromQxd, KindsWithoutALogKindShowTheirText) {
  struct Case {
    qxd::QxdType value;
    LogValue expected;
  } cases[] = {
      {qxd::QxdType::u7(qxd::u128(1) << 100), LogValue::of_unsigned(0)},
      {qxd::QxdType::i3(-5), LogValue::of_signed(-5)},
      {qxd::QxdType::u0(true), LogValue::of_signed(1)},
      {qxd::QxdType::o(12), LogValue::of_signed(12)},
      {qxd::QxdType::u4(300), LogValue::of_unsigned(300)},
      {qxd::QxdType::vector(qxd::ElementList(std::vector<std::uint8_t>{1, 2, 3, 4, 5})),
       LogValue::of_text(qxd::QxdType::vector(qxd::ElementList(std::vector<std::uint8_t>{1, 2, 3, 4, 5})).debug_string())},
      {qxd::QxdType::e(qxd::OrvenTime::e6(0)), LogValue::of_text(qxd::QxdType::e(qxd::OrvenTime::e6(0)).debug_string())},
  };
  for (const auto& c : cases) EXPECT_EQ(log_value_from_qxd(c.value), c.expected) << c.value.debug_string();
}

}  // namespace
}  // namespace logging
