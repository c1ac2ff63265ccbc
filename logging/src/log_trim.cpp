/*
 * Walks a log file's records from one offset to the next with scan_record, to settle where a trim
 * cuts. plan_trim finds the first byte to keep, and head_end finds how far whole records reach
 * from a given offset.
 */
#include "log_trim.hpp"

#include <limits>

#include "logging/log_sink.hpp"
#include "record_codec.hpp"

namespace logging::detail {

TrimPlan plan_trim(base::ByteView file, std::uint64_t floor, std::int64_t cutoff) {
  std::size_t pos = 0;
  while (pos < file.size()) {
    auto rec = scan_record(file, pos);
    if (!rec || rec->length == 0) return {pos, LogSink::kUnset};
    // A record without an integer time gets the lowest value, so it counts as older than any
    // cutoff above that.
    std::int64_t time = rec->time.kind == RecordTime::Kind::integer
                            ? rec->time.ticks
                            : std::numeric_limits<std::int64_t>::min();
    if (pos >= floor && time >= cutoff) return {pos, time};
    pos += rec->length;
  }
  return {file.size(), LogSink::kUnset};
}

std::size_t head_end(base::ByteView file, std::size_t from, std::size_t limit, std::int64_t cutoff) {
  std::size_t pos = from;
  while (pos < file.size()) {
    auto rec = scan_record(file, pos);
    // With `from` 100 and `limit` 50, a 30-byte record at 100 fits; another at 130 would make 60
    // and ends the run.
    if (!rec || rec->length == 0 || pos + rec->length - from > limit) break;
    if (rec->time.kind != RecordTime::Kind::integer || rec->time.ticks < cutoff) break;
    pos += rec->length;
  }
  return pos;
}

}  // namespace logging::detail
