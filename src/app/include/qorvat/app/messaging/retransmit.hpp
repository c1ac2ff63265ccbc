#pragma once
// The due rule of timed retransmission: which pending messages of a chains
// record are sent again now, with an exponential back-off and eight tries at
// most. A message is sent again only once the chains it was committed under
// are on disk; until then it waits, untouched.

#include <cstdint>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::app {

inline constexpr std::uint8_t kRetransmitTries = 8;

struct DueRetransmit {
  base::Bytes frame;  // the ciphertext as first sent
  std::int64_t orven_time = 0;
  types::Id32 msg_hp{};
  types::Id32 prev_msg_hp{};
  std::uint8_t attempt = 0;  // this retransmission's number, 1 to 8
  bool last = false;         // the eighth: the message is given up after it
};

// The retransmissions made so far (the stored attempts count one more).
std::uint8_t retransmissions_of(const types::PendingRow& row);

// The rows due at `now` whose chains are stored up to `durable_change`, in
// list order; each counts one retransmission and waits min(2^min(k, 6), 30) s
// after its k-th. Rows with eight retransmissions, not yet due, or committed
// under a change not yet stored are left as they are.
std::vector<DueRetransmit> collect_due_retransmits(std::vector<types::PendingRow>& rows, std::int64_t now,
                                                   std::uint64_t durable_change);

}  // namespace qorvat::app
