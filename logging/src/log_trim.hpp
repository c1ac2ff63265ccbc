#pragma once
// Which tail of the log file a trim keeps.

#include <cstdint>

#include "base/bytes.hpp"

namespace logging::detail {

struct TrimPlan {
  std::size_t keep_from = 0;  // offset of the first kept byte; the file size keeps nothing
  std::int64_t first_time = 0;  // first-record time after the trim (LogSink::kUnset when none)
};

// Walks the records from the start. Keeps from the first record that lies at or past
// `floor` and is no older than `cutoff`, or from the first record that cannot be read.
TrimPlan plan_trim(base::ByteView file, std::uint64_t floor, std::int64_t cutoff);

// The end of the whole records from `from` that fit in `limit` bytes and are no
// older than `cutoff` (`from` when none are).
std::size_t head_end(base::ByteView file, std::size_t from, std::size_t limit, std::int64_t cutoff);

}  // namespace logging::detail
