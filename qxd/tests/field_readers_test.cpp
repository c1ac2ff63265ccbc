#include <gtest/gtest.h>

#include <limits>

#include "qxd/field_readers.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/value.hpp"

namespace qxd {
namespace {

QxdField one(std::string name, QxdType v) { return {std::move(name), {std::move(v)}}; }
QxdType hb(std::size_t n, std::uint8_t fill = 1) { return QxdType::bytes(Kind::hb, base::Bytes(n, fill)); }
QxdType hr(std::size_t n, std::uint8_t fill = 1) { return QxdType::bytes(Kind::hR, base::Bytes(n, fill)); }

TEST(FieldReaders, SignedReadingOfEveryKind) {
  constexpr std::uint64_t two63 = std::uint64_t{1} << 63;
  struct Case {
    const char* what;
    QxdType value;
    std::optional<std::int64_t> want;
  };
  const Case cases[] = {
      {"e6 time", QxdType::e(OrvenTime::e6(-42)), -42},
      {"e5 time", QxdType::e(OrvenTime::e5(5)), std::nullopt},
      {"f6 time", QxdType::e(OrvenTime::f6(1.5)), std::nullopt},
      {"i3 negative", QxdType::i3(-3), -3},
      {"i6", QxdType::i6(std::numeric_limits<std::int64_t>::min()), std::numeric_limits<std::int64_t>::min()},
      {"u6 2^63 - 1", QxdType::u6(two63 - 1), static_cast<std::int64_t>(two63 - 1)},
      {"u6 2^63", QxdType::u6(two63), std::nullopt},
      {"u 2^63", QxdType::u(two63), std::nullopt},
      {"u3", QxdType::u3(7), 7},
      {"text", QxdType::x("7"), std::nullopt},
      {"hash", hb(8), std::nullopt},
  };
  for (const Case& c : cases) {
    const std::vector<QxdField> fields{one("osc", c.value)};
    EXPECT_EQ(field_i64(fields, "osc"), c.want) << c.what;
    EXPECT_EQ(column_i64(fields, "osc"), c.want ? std::vector<std::int64_t>{*c.want} : std::vector<std::int64_t>{})
        << c.what;
  }
}

TEST(FieldReaders, SingleValuesLookOnlyAtTheFirstFieldAndItsFirstValue) {
  const std::vector<QxdField> fields{
      one("party", hb(31)),
      one("party", hb(32, 2)),
      {"empty", {}},
      {"empty", {QxdType::u3(1)}},
      {"two", {QxdType::u3(1), QxdType::u3(2)}},
      one("title", QxdType::x("Hikers")),
      one("name", QxdType::d("not x")),
      one("sig", hb(64, 9)),
      one("raw", hr(0)),
      one("key", QxdType::bytes(Kind::ke, base::Bytes(32, 3))),
  };
  EXPECT_EQ(field_hash32(fields, "party"), std::nullopt);  // the 32-byte second field is not consulted
  EXPECT_EQ(field_u64(fields, "empty"), std::nullopt);     // a field without values counts as absent
  EXPECT_EQ(field_u64(fields, "two"), 1u);
  EXPECT_EQ(field_u64(fields, "absent"), std::nullopt);
  EXPECT_EQ(field_title(fields), "Hikers");
  EXPECT_EQ(field_text(fields, "name"), std::nullopt);
  ASSERT_TRUE(field_sig64(fields));
  EXPECT_EQ((*field_sig64(fields))[63], 9);
  EXPECT_EQ(field_hash64(fields, "party"), std::nullopt);
  EXPECT_EQ(field_bytes(fields, "raw"), base::Bytes{});
  EXPECT_EQ(field_bytes(fields, "sig")->size(), 64u);
  EXPECT_EQ(field_bytes(fields, "key"), std::nullopt);
  EXPECT_EQ(field_hash32(fields, "key"), std::nullopt);
}

TEST(FieldReaders, ColumnsSkipFieldsWhoseFirstValueDoesNotQualify) {
  const std::vector<QxdField> fields{
      one("party", hb(32, 1)), one("party", hb(31, 2)), one("party", hb(32, 3)), {"party", {}},
      one("b", hr(3)),         one("b", hb(4)),         one("b", hr(0)),
      one("n", QxdType::x("a")), one("n", QxdType::u3(1)), one("n", QxdType::x("b")),
      one("u", QxdType::u3(1)), one("u", QxdType::i3(-1)), one("u", QxdType::u0(true)),
      one("s", hb(64)),         one("s", hb(63)),
  };
  const auto parties = column_hash32(fields, "party");
  ASSERT_EQ(parties.size(), 2u);
  EXPECT_EQ(parties[0][0], 1);
  EXPECT_EQ(parties[1][0], 3);
  EXPECT_EQ(column_bytes(fields, "b"), (std::vector<base::Bytes>{base::Bytes(3, 1), base::Bytes{}}));
  EXPECT_EQ(field_bytes(fields, "s")->size(), 64u);  // an hb value: a single value, never a column entry
  EXPECT_TRUE(column_bytes(fields, "s").empty());
  EXPECT_EQ(column_text(fields, "n"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(column_u64(fields, "u"), (std::vector<std::uint64_t>{1, 1}));
  EXPECT_EQ(column_sig64(fields, "s").size(), 1u);
}

}  // namespace
}  // namespace qxd
