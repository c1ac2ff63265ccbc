#pragma once
// Reading the log back: the file's bytes, the records in it (skipping damaged
// ones), and each record's message with its values filled in.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "logging/log_value.hpp"
#include "qxd/value.hpp"

namespace logging {

struct LogEntry {
  std::string text;                   // the rendered message
  base::Bytes raw;                    // the record's own bytes, as stored
  std::int64_t time = 0;              // integer Orven time of the record; 0 when none
  std::optional<std::uint8_t> level;  // none when the record carries no usable level
};

struct ParsedLog {
  std::vector<LogEntry> entries;
  std::size_t consumed = 0;  // bytes of the input understood, from its start
};

// Flushes the log, then returns the whole file; none when it is missing or empty.
std::optional<base::Bytes> read_log_file();

// Walks `data` record by record; a damaged record is skipped up to the next
// document magic. Bytes after the last whole record are left unconsumed, so a
// caller can parse on from `consumed` once more has been appended.
ParsedLog parse_log_records(base::ByteView data);

// The texts of the log file's records in order; empty when there is no file.
std::vector<std::string> read_log_texts();

// The log value a document value stands for; kinds without one of their own
// become their text form.
LogValue log_value_from_qxd(const qxd::QxdType& value);

// Fills each placeholder of `message` with the display form of the next value;
// "{{" and "}}" stand for single braces.
std::string render_log_message(std::string_view message, std::span<const LogValue> values);

}  // namespace logging
