#pragma once
// Log records as Qxd documents: writing one, and walking a file of them.
// The walker is shared by the trim and the reader.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "logging/log.hpp"
#include "logging/log_value.hpp"
#include "qxd/section.hpp"
#include "qxd/single_section.hpp"
#include "qxd/value.hpp"


namespace logging::detail {

// The value a LogValue is stored as.
qxd::QxdType log_value_qxd(const LogValue& v);

// One document: header with the creation time `time` (integer Orven ticks), then
// the section "log" with "lvl", "msg" and one "val" per value. Appended to `out`
// with its hashes filled; no allocation when `out` has room.
void append_log_record(base::Bytes& out, Level level, std::string_view message, std::span<const LogValue> values,
                       std::int64_t time);
// The same with its hash slots still zero, and where they lie in the record
// (qxd::fill_document_hashes and fill_document_hashes_many fill them).
qxd::HashSlotOffsets append_unhashed_log_record(base::Bytes& out, Level level, std::string_view message,
                                                std::span<const LogValue> values, std::int64_t time);
base::Bytes encode_log_record(Level level, std::string_view message, std::span<const LogValue> values,
                              std::int64_t time);

// A document header's creation time.
struct RecordTime {
  enum class Kind : std::uint8_t { none, integer, floating } kind = Kind::none;
  std::int64_t ticks = 0;  // valid for `integer`
};

// The creation time of the document whose header starts `head`; nullopt when no
// header parses there.
std::optional<RecordTime> header_time(base::ByteView head);

// One record found at a position of a file.
struct ScannedRecord {
  std::size_t length = 0;  // header plus section
  RecordTime time;
  qxd::QxdSection section;
};

// Parses the header and the section at `pos`; nullopt when either fails.
std::optional<ScannedRecord> scan_record(base::ByteView data, std::size_t pos);

}  // namespace logging::detail
