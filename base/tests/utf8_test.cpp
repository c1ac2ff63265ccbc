#include <gtest/gtest.h>

#include <string>

#include "base/utf8.hpp"

namespace base {
namespace {

TEST(Utf8Lossy, ReplacesEachMaximalIllFormedSubpart) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain/ascii", "plain/ascii"},
      {"caf\xC3\xA9 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
      // The example of the Unicode standard's replacement practice.
      {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64", "a" + r + r + r + "b" + r + "c" + r + r + "d"},
      {"\xED\xA0\x80", r + r + r},  // surrogate
      {"\xC0\x80", r + r},          // overlong
      {"\xF4\x90\x80\x80", r + r + r + r},
      {"end\xE2\x82", "end" + r},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace base
