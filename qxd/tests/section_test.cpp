/*
 * Pins the rules for section and field names and the exact bytes that fields, sections and the
 * hash placeholder encode to. Names are checked by validate_qxd_name, which returns an error text,
 * whereas building a section with a bad name stops the process. The layout tests go from one field
 * to a whole self-describing section whose stored length includes itself.
 */
#include "qxd/section.hpp"

#include <gtest/gtest.h>

#include "test_util.hpp"

namespace qxd {
namespace {

using testing::hex;

TEST(Names, RuleTableInOrder) {
  struct Case { const char* name; const char* error; };
  // Several bad names break more than one rule, and the expected text shows which is tested first.
  // "_\r" fails on its underscore before its control byte, and "Name" on its first letter before
  // the general character rule. The underscore rule looks at the ends of the whole name, so "a_.b"
  // is valid and "a.b_" is not. A character outside ASCII is reported whole, not byte by byte.
  const Case cases[] = {
      {"fleet_roster", nullptr},
      {"a.b2.c_d", nullptr},
      {"a_.b", nullptr},
      {"x", nullptr},
      {"a1_b.c9_0.z", nullptr},
      {"a.9", "Invalid name 'a.9' - segment '9' must start with lowercase letter (found '9')"},
      {"a.b_", "Invalid name 'a.b_' - cannot start or end with underscore"},
      {"a b", "Invalid name 'a b' - use lowercase letters, digits, and underscores only (found ' ')"},
      {"", "Name cannot be empty"},
      {".x", "Invalid name '.x' - cannot start or end with dot"},
      {"a.", "Invalid name 'a.' - cannot start or end with dot"},
      {"_a", "Invalid name '_a' - cannot start or end with underscore"},
      {"a_", "Invalid name 'a_' - cannot start or end with underscore"},
      {"a..b", "Invalid name 'a..b' - cannot contain consecutive dots"},
      {"a__b", "Invalid name 'a__b' - cannot contain consecutive underscores"},
      {"a._b", "Invalid name 'a._b' - segment '_b' must start with lowercase letter (found '_')"},
      {"2fa", "Invalid name '2fa' - segment '2fa' must start with lowercase letter (found '2')"},
      {"Name", "Invalid name 'Name' - segment 'Name' must start with lowercase letter (found 'N')"},
      {"A", "Invalid name 'A' - segment 'A' must start with lowercase letter (found 'A')"},
      {"caf\xC3\xA9", "Invalid name 'caf\xC3\xA9' - use lowercase letters, digits, and underscores only (found '\xC3\xA9')"},
      {"a-b", "Invalid name 'a-b' - use lowercase letters, digits, and underscores only (found '-')"},
      // Control bytes of a refused name are shown escaped, never raw.
      {"a\x1b[2J\n", "Invalid name 'a\\x1b[2J\\x0a' - use lowercase letters, digits, and underscores only (found '\\x1b')"},
      {"\x7f.b", "Invalid name '\\x7f.b' - segment '\\x7f' must start with lowercase letter (found '\\x7f')"},
      {"_\r", "Invalid name '_\\x0d' - cannot start or end with underscore"},
  };
  for (const auto& c : cases) {
    auto r = validate_qxd_name(c.name);
    if (c.error == nullptr) {
      EXPECT_TRUE(r) << c.name;
    } else {
      ASSERT_FALSE(r) << c.name;
      EXPECT_EQ(r.error(), c.error);
    }
  }
}

TEST(Fields, Layouts) {
  QxdField none{"k", {}};
  QxdField one{"k", {QxdType::u3(1)}};
  QxdField three{"k", {QxdType::u3(1), QxdType::u3(2), QxdType::u3(3)}};
  // Here 28 and 29 are the parentheses and 64 33 01 6B is the name: 'd', '3', length 1, 'k'. A
  // colon (3A) comes before the first value and a comma (2C) before each later one, so a field
  // without values has no colon.
  EXPECT_EQ(none.encode(), hex("28 64 33 01 6B 29"));
  EXPECT_EQ(one.encode(), hex("28 64 33 01 6B 3A 75 33 01 29"));
  EXPECT_EQ(three.encode(), hex("28 64 33 01 6B 3A 75 33 01 2C 75 33 02 2C 75 33 03 29"));
}

TEST(Sections, SameNamedFieldsAreKeptInOrder) {
  QxdSection s("msg");
  // Each add_value call makes a field of its own and does not extend an earlier one of that name,
  // and a field with no values is still kept.
  s.add_value("a", QxdType::u3(1)).add_value("a", QxdType::u3(2)).add_field("b", {});
  ASSERT_EQ(s.fields.size(), 3u);
  EXPECT_EQ(s.fields[0].values[0], QxdType::u3(1));
  EXPECT_EQ(s.fields[1].values[0], QxdType::u3(2));
  EXPECT_TRUE(s.fields[2].values.empty());
  Bytes body;
  s.encode_body_into(body);
  EXPECT_EQ(body.front(), '[');
  EXPECT_EQ(body.back(), ']');
}

TEST(SectionsDeathTest, InvalidNamesStopTheProcess) {
  // EXPECT_DEATH runs the statement in a child process and matches the text against its error
  // output, so the test itself survives.
  EXPECT_DEATH(QxdSection("Bad"), "Invalid section name: Invalid name 'Bad'");
  EXPECT_DEATH(QxdSection("ok").add_value("a__b", QxdType::u3(1)),
               "Invalid field name: Invalid name 'a__b' - cannot contain consecutive underscores");
}

TEST(Sections, SelfDescribingLengthSettlesItsOwnWidth) {
  // name "s" (4 bytes as d), count 1 (3 bytes), one field "f" holding an `a` of k bytes
  // (10 + k bytes): without the b value the body is 19 + k bytes.
  struct Case { std::size_t k; std::uint64_t total; std::size_t b_width; };
  // With k = 231 the rest is 250 bytes, and a 3-byte length value makes 253, which fits in one
  // byte. With k = 235 the rest is 254, and 3 more would give 257, too large for one byte, so the
  // 4-byte form is used and the total becomes 258.
  const Case cases[] = {{231, 253, 3}, {235, 258, 4}};
  for (const auto& c : cases) {
    QxdSection s("s");
    s.add_value("f", QxdType::a(std::string(c.k, 'x')));
    Bytes out = encode_section_bytes(s);
    EXPECT_EQ(out.size(), c.total);
    // "[" d(4) n(3) then the b value.
    ASSERT_EQ(out[8], 'b');
    if (c.b_width == 3) {
      EXPECT_EQ(out[9], '3');
      EXPECT_EQ(out[10], c.total);
    } else {
      EXPECT_EQ(out[9], '4');
      // The high byte comes first: 258 is stored as 1 and then 2.
      EXPECT_EQ((out[10] << 8) | out[11], static_cast<int>(c.total));
    }
  }
}

TEST(Sections, HashPlaceholder) {
  Bytes p = write_hash_placeholder('p');
  ASSERT_EQ(p.size(), 36u);
  // The last byte, 1F, is 31, one less than the 32 zero bytes that follow.
  EXPECT_EQ(Bytes(p.begin(), p.begin() + 4), hex("68 70 33 1F"));
  EXPECT_EQ(Bytes(p.begin() + 4, p.end()), Bytes(32, 0));
}

}  // namespace
}  // namespace qxd
