#pragma once
// What a sender does with its peer's answers: acknowledgements of a SPEC, a DATA
// packet or a single packet (round trip, loss estimate, release of more packets),
// pt_nak, pt_ctrl and pt_done. Each takes the state with its lock held and returns
// the datagrams to send, in order, to the address the answer came from.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/network/pt/state.hpp"

namespace qorvat::network::pt {

// Packets one pt_nak may have resent.
inline constexpr std::size_t kMaxNakResends = 256;

// A SPEC acknowledgement counts only with the transfer's hash, a DATA
// acknowledgement only with BLAKE3 of that packet's payload; a SPEC
// acknowledgement acts on transfers still in state 0 or 1. One the relay
// brought is ignored.
std::vector<base::Bytes> pt_on_ack(PtState& state, const Source& source, const AckInfo& ack);

// pt_nak, pt_ctrl and pt_done act only on transfers whose peer answered the
// announcement from `source` (and, for an abort, on the transfers announced
// to us from there), and only on the one whose hash their hp names: a
// stranger's address steers nothing, nor does a spoof of the peer's address
// sent without having seen the transfer.

// Resends the listed packets of the transfer in state 1 to `source` with that
// hash that were sent and are not yet acknowledged, each once, at most
// kMaxNakResends.
std::vector<base::Bytes> pt_on_nak(PtState& state, const Source& source, const Hash32& hash,
                                   std::span<const std::uint32_t> indexes);

// 0 pause, 1 resume (logged only), 2 slow down, 3 abort (both directions
// removed), for the transfer with that hash.
void pt_on_ctrl(PtState& state, const Source& source, const Hash32& hash, std::uint8_t code);

struct DoneInfo {
  bool ok = false;
  Hash32 hash{};
};
// The receiver's verdict on the transfer to `source` with that hash: state 3 and
// the summary line, or state 4.
void pt_on_complete(PtState& state, const Source& source, const DoneInfo& done);

// kbit/s of `bytes` in `elapsed_ms`: "3.4 Mbps" from 1000 up, else "839 kbps";
// 0 kbit/s when no time passed.
std::string pt_rate_text(std::uint64_t bytes, std::uint64_t elapsed_ms);

}  // namespace qorvat::network::pt
