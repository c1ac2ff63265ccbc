#include "qxd/value_view.hpp"

#include <gtest/gtest.h>

#include "qxd/value.hpp"

namespace qxd {
namespace {

// An ASCII text read where it lies, with one byte made 0xC3 (or none): refused
// wherever that byte falls (the first word, a later word, the bytes after the
// last whole word), read whole otherwise.
TEST(ValueView, AsciiTextIsReadInPlaceAndAnyHighByteRefused) {
  const std::string text = "abcdefghijklmnopqrstu";  // two words of 8, then 5 bytes
  struct Case {
    std::size_t length;
    std::optional<std::size_t> high_at;
  };
  const Case cases[] = {{3, std::nullopt}, {3, 1},  {8, 7},  {21, std::nullopt},
                        {21, 0},           {21, 9}, {21, 15}, {21, 16}, {21, 20}};
  for (const Case& c : cases) {
    base::Bytes encoded = QxdType::a(text.substr(0, c.length)).encode();
    if (c.high_at) encoded[encoded.size() - c.length + *c.high_at] = 0xC3;
    std::size_t pos = 0;
    const auto v = read_value_view(encoded, pos);
    const std::string what = std::to_string(c.length) + " bytes, high at " + (c.high_at ? std::to_string(*c.high_at) : "none");
    if (c.high_at) {
      EXPECT_FALSE(v) << what;
    } else {
      ASSERT_TRUE(v) << what;
      EXPECT_EQ(v->text(), text.substr(0, c.length)) << what;
      EXPECT_EQ(pos, encoded.size()) << what;
    }
  }
}

}  // namespace
}  // namespace qxd
