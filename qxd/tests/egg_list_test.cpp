#include "base/testing/bytes.hpp"
#include "qxd/egg_list.hpp"

#include <gtest/gtest.h>

#include <string>

#include "test_util.hpp"

namespace qxd {
namespace {

using base::testing::cat;

TEST(EggList, ParseErrors) {
  const base::Bytes anchor = cat({{0x01, 0x00, 0x40, 0, 0, 0}, base::Bytes(64, 0x11)});
  struct Case {
    base::Bytes bytes;
    std::string error;
  };
  const Case cases[] = {
      {{}, "egg list: empty"},
      {{0x00}, "egg list: no eggs"},
      {{0x00, 0x00}, "egg list: no eggs"},
      {{0x01, 0x00, 0x05, 0x00}, "egg list: truncated egg"},
      {{0x01, 0x00, 0x05, 0x00, 0x00, 0x00, 1, 2, 3}, "egg list: truncated signature"},
      {{0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "egg list: duplicate scheme"},
      // A short second egg is reported before its repeated scheme.
      {{0x02, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, "egg list: truncated signature"},
      {cat({anchor, {0x00}}), "egg list: trailing bytes"},
      {{0x02, 0, 0, 0, 0, 0}, "egg list: truncated egg"},
  };
  for (const Case& c : cases) {
    const auto r = parse_egg_list(c.bytes);
    ASSERT_FALSE(r.has_value()) << c.error;
    EXPECT_EQ(r.error(), c.error);
  }
  const auto one = parse_egg_list(anchor);
  ASSERT_TRUE(one.has_value()) << one.error();
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ((*one)[0], (Egg{0, base::Bytes(64, 0x11)}));
}

TEST(EggList, RoundTripKeepsOrder) {
  const EggList eggs = {{2, base::Bytes(7856, 2)}, {0, base::Bytes(64, 0)}, {9, {}}};
  const base::Bytes bytes = encode_egg_list(eggs);
  EXPECT_EQ(bytes.size(), 1 + 5 * 3 + 7856 + 64u);
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[1], 2);
  EXPECT_EQ(bytes[2], 0xB0);  // 7856 = 0x1EB0, little-endian
  EXPECT_EQ(bytes[3], 0x1E);
  EXPECT_EQ(parse_egg_list(bytes), eggs);
  EXPECT_EQ(encode_egg_list({}), base::Bytes{0});
}

}  // namespace
}  // namespace qxd
