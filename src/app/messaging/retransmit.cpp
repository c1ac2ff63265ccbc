/*
 * Picks the pending rows that are due to be sent again and moves each one's next attempt further
 * out.
 */
#include "qorvat/app/messaging/retransmit.hpp"

#include <algorithm>

#include "qxd/orven_time.hpp"

namespace qorvat::app {

std::uint8_t retransmissions_of(const types::PendingRow& row) {
  return row.attempts == 0 ? 0 : static_cast<std::uint8_t>(row.attempts - 1);
}

std::vector<DueRetransmit> collect_due_retransmits(std::vector<types::PendingRow>& rows, std::int64_t now,
                                                   std::uint64_t durable_change) {
  std::vector<DueRetransmit> due;
  for (types::PendingRow& row : rows) {
    const std::uint8_t k = retransmissions_of(row);
    // A row waits until the change it was committed with is durable, even if its time has come.
    if (k >= kRetransmitTries || now < row.next_attempt || row.committed_change > durable_change) continue;
    // The wait doubles up to 30 seconds: k = 0 gives 1, k = 4 gives 16, k = 5 gives 32, cut to 30.
    const std::int64_t wait_s = std::min<std::int64_t>(std::int64_t{1} << std::min<int>(k, 6), 30);
    row.attempts = static_cast<std::uint8_t>(k + 2);
    row.next_attempt = now + wait_s * qxd::OrvenTime::ticks_per_second;
    due.push_back({row.ciphertext, row.orven_time, row.msg_hp, row.prev_msg_hp, static_cast<std::uint8_t>(k + 1),
                   k + 1 == kRetransmitTries});
  }
  return due;
}

}  // namespace qorvat::app
