#pragma once
// The fixed list of 3,177 words that serve as the digits of a base-3,177 number
// system: a word's position in the list is its digit value. Every word is 3 to 18
// lower-case ASCII letters and no two are equal.

#include <array>
#include <cstddef>
#include <string_view>

namespace zove {

inline constexpr std::size_t kWordCount = 3177;

extern const std::array<std::string_view, kWordCount> kWords;

}  // namespace zove
