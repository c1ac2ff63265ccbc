#pragma once
// Readable digit glyphs for tests of numbers shown in the display base.

#include <string>
#include <string_view>

namespace qorvat::testing {

// In `plain`, 0-9 stand for the glyphs zero to nine, X for ten and E for
// eleven; every other character is kept.
inline std::string glyphs(std::string_view plain) {
  std::string out;
  for (char c : plain) {
    if (c >= '0' && c <= '9') {
      out.push_back(static_cast<char>(0x10 + (c - '0')));
    } else if (c == 'X') {
      out.push_back('\x1A');
    } else if (c == 'E') {
      out.push_back('\x1B');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace qorvat::testing
