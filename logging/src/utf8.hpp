#pragma once
// UTF-8 checks for texts that come from the environment and from files.

#include <string_view>

namespace logging::detail {

bool is_valid_utf8(std::string_view text);
// `text` without Unicode white space at both ends (`text` must be valid UTF-8).
std::string_view trim_unicode_space(std::string_view text);

}  // namespace logging::detail
