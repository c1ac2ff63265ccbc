#pragma once
// The process-wide message stamp: strictly increasing across every send of
// every thread.

#include <cstdint>

namespace qorvat::conversation {

// `now` (time-base ticks), raised to one more than the last stamp handed out
// when it is not above it.
std::int64_t next_message_stamp(std::int64_t now);

}  // namespace qorvat::conversation
