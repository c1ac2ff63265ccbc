#pragma once
// The receiving half's reassembly: each DATA packet stored into its transfer's
// buffer and acknowledged, a complete transfer checked against the hash its
// SPEC announced and answered with pt_done, and the summary of a verified one.
// The operations take the state with its lock held; the caller sends what they
// return, in order, to the sender, then logs the summary and hands the payload on.

#include <chrono>
#include <cstdint>
#include <optional>

#include "base/bytes.hpp"
#include "qorvat/network/pt/state.hpp"

namespace qorvat::network::pt {

// A verified transfer, taken off the inbound list.
struct CompletedTransfer {
  base::Bytes payload;  // `total` bytes
  SocketAddr from;
  std::uint32_t count = 0;
  std::uint32_t total = 0;
  std::uint32_t duplicates = 0;
  std::chrono::milliseconds elapsed{0};
  Key32 signer{};                   // the key that signed its announcement
  std::optional<Key32> relayed_by;  // the key of the envelopes it came in, when relayed
};

struct DataReply {
  base::Bytes ack;   // the packet's pt_ack; empty when the datagram matched no transfer
  base::Bytes done;  // pt_done of a complete transfer; empty when none is complete
  std::optional<CompletedTransfer> completed;
};

// One DATA datagram from `from`. It is taken only into a transfer whose
// verified announcement came from that source (a transfer moves only on a
// packet its announcing key signed) and whose token it carries. Malformed
// DATA, DATA of no such transfer and a stream two announcers share at one
// source are dropped unanswered.
DataReply pt_on_data(PtState& state, base::ByteView datagram, const Source& from);

struct TransferCheck {
  bool ok = false;
  Hash32 computed{};
};
// BLAKE3 of the first `total` bytes against the SPEC's hash; ok only for a
// complete transfer. Logs "PT: Transfer verified successfully" or the mismatch.
TransferCheck pt_verify_transfer(InboundTransfer& transfer);

// "PT: ← {from} OK | {rate} | {s}s | {count} pkts | {util}% util ({dups} dups)".
void log_transfer_summary(const CompletedTransfer& t);

}  // namespace qorvat::network::pt
