#pragma once
// Reading the log back: the file's bytes, the records in it (skipping damaged
// ones), and each record's message with its values filled in.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "logging/log_value.hpp"

namespace logging {

// Fills each placeholder of `message` with the display form of the next value;
// "{{" and "}}" stand for single braces.
std::string render_log_message(std::string_view message, std::span<const LogValue> values);

}  // namespace logging
