/*
 * Checks the lookup from a two-byte opcode to its display name, where an unknown pair gives
 * nullopt. A table fixes chosen names and refusals, and a sweep over the whole input space counts
 * the named codes.
 */
#include "qxd/inspect/opcodes.hpp"

#include <gtest/gtest.h>

namespace qxd {
namespace {

TEST(OpcodeName, CodesAndTheirNames) {
  struct Case {
    const char* code;
    std::optional<std::string_view> want;
  };
  // The last two rows use the characters just outside a to z, since 0x60 precedes 'a' and 0x7B
  // follows 'z'; a lookup indexed by letter has to reject both.
  const Case cases[] = {
      {"ge", "greater or equal"}, {"gt", "greater than"}, {"gl", std::nullopt}, {"or", "or"},
      {"oa", std::nullopt},       {"ka", std::nullopt},   {"qa", std::nullopt}, {"ua", std::nullopt},
      {"AB", std::nullopt},       {"ab", "abs"},          {"ca", "rgba"},       {"cb", "rgb"},
      {"at", "atan2"},            {"ia", "atan"},         {"ic", "acos"},       {"is", "asin"},
      {"dp", "dup"},              {"dn", "dup n"},        {"so", "stroke circle"}, {"sr", "stroke rect"},
      {"ls", "set local"},        {"lg", "get local"},    {"lt", "tee local"},  {"ty", "typeof"},
      {"hl", "halt"},             {"rv", "return value"}, {"jz", "jump if zero"}, {"eq", "equal"},
      {"`a", std::nullopt},       {"a{", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(opcode_name(static_cast<std::uint8_t>(c.code[0]), static_cast<std::uint8_t>(c.code[1])), c.want)
        << c.code;
  }
}

TEST(OpcodeName, SeventyFourCodes) {
  int named = 0;
  for (int a = 0; a < 256; ++a) {
    // The sweep covers 256 * 256 = 65536 pairs, so a newly named code changes the count below.
    for (int b = 0; b < 256; ++b) named += opcode_name(static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)) ? 1 : 0;
  }
  EXPECT_EQ(named, 74);
}

}  // namespace
}  // namespace qxd
