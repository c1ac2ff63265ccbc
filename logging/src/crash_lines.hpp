#pragma once
// The lines of a crash file that get reported.

#include <string_view>
#include <vector>

namespace logging::detail {

// Splits at "\n" (dropping a "\r" before it; a last line without "\n" counts) and
// keeps the lines that are not blank, untrimmed. `text` must be valid UTF-8.
std::vector<std::string_view> crash_report_lines(std::string_view text);

}  // namespace logging::detail
