#pragma once
// Logging conveniences of the storage code: every line is written at info level.

#include <string_view>
#include <vector>

#include "logging/log_value.hpp"

namespace qorvat::storage {

// A text log value holding its own copy of `text`.
logging::LogValue display_to_string(std::string_view text);

// One info record of `message` with `values` in order.
void log_info_values(std::string_view message, std::vector<logging::LogValue> values);

}  // namespace qorvat::storage
