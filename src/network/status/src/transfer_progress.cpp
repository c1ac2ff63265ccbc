#include "qorvat/network/status/transfer_progress.hpp"

namespace qorvat::network::status {

std::vector<TransferProgress> transfer_progress(const pt::PtState& state) {
  std::vector<TransferProgress> out;
  for (const pt::OutboundTransfer& t : state.outbound) {
    if (t.acked < t.count) out.push_back({t.peer, t.acked, t.count, true, t.tag});
  }
  for (const pt::QueuedSend& q : state.queue) {
    if (q.tag) out.push_back({q.peer, 0, 1, true, q.tag});
  }
  for (const pt::InboundTransfer& t : state.inbound) {
    if (t.received < t.count) out.push_back({t.sender, t.received, t.count, false, std::nullopt});
  }
  return out;
}

}  // namespace qorvat::network::status
