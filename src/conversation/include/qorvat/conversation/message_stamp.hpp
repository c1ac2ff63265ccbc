#pragma once
// The process-wide message stamp: strictly increasing across every send of
// every thread, and later than every outgoing row loaded from the vault.

#include <cstdint>

namespace qorvat::conversation {

// `now` (time-base ticks), raised to one more than the last stamp handed out
// when it is not above it.
std::int64_t next_message_stamp(std::int64_t now);

// Makes every later stamp greater than `seen` (the time of a stored outgoing
// row); never lowers the stamp.
void raise_message_stamp(std::int64_t seen);

}  // namespace qorvat::conversation
