#pragma once
// Unicode white space at the ends of UTF-8 text.

#include <string_view>

namespace logging::detail {

// `text` without Unicode white space at both ends (`text` must be valid UTF-8).
std::string_view trim_unicode_space(std::string_view text);

}  // namespace logging::detail
