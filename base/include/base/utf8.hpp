#pragma once
// Reading bytes of unknown origin (paths, arguments) as UTF-8 text.

#include <string>
#include <string_view>

namespace base {

// `bytes` as UTF-8, each maximal ill-formed subsequence replaced by one U+FFFD
// (the replacement rule of the Unicode standard, section 3.9).
std::string utf8_lossy(std::string_view bytes);

}  // namespace base
