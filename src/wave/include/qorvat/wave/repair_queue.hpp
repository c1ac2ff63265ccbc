#pragma once
// Repair on the send side: each Opus window (tiers 0 to 3) is coded as one
// fountain-code object of a single source symbol, the window itself, and its
// repair symbol (ESI 1) rides in the media datagram two windows later, so a
// lost datagram is rebuilt from a later one without any request. A plaid
// window has no repair; it holds its place in the queue with an empty symbol.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "base/bytes.hpp"
#include "qorvat/wave/raptorq/object.hpp"

namespace qorvat::wave {

// The object parameters of one window of `bytes` bytes: a transfer length
// and a packet size of `bytes`, 10 MiB of decoder memory, alignment 8; for
// every window length that is one block of one symbol. Both ends derive them.
raptorq::TransmissionParameters window_repair_parameters(std::size_t bytes);

// The repair symbol (ESI 1) of `window`, a whole window of a tier 0 to 3.
base::Bytes encode_window_repair(base::ByteView window);

struct RepairEntry {
  std::uint8_t tier = 0;
  std::uint32_t window_id = 0;
  base::Bytes symbol;  // empty: the window has none
};

// First in, first out. An entry leaves only once a newer one stands behind
// it, so window n's symbol goes out with window n + 2.
class RepairQueue {
 public:
  void push(RepairEntry entry) { entries_.push_back(std::move(entry)); }
  // Before a datagram is sealed: the oldest entry when two or more wait.
  std::optional<RepairEntry> pop_for_send();
  std::size_t size() const { return entries_.size(); }

 private:
  std::deque<RepairEntry> entries_;
};

}  // namespace qorvat::wave
