/*
 * Wraps text as an owned log value and passes info-level messages with their values on to the
 * logging library.
 */
#include "qorvat/storage/log_helpers.hpp"

#include <string>

#include "logging/log.hpp"

namespace qorvat::storage {

logging::LogValue display_to_string(std::string_view text) {
  return logging::LogValue::of_text(std::string(text));
}

void log_info_values(std::string_view message, std::vector<logging::LogValue> values) {
  logging::log_record(logging::Level::info, message, values);
}

}  // namespace qorvat::storage
