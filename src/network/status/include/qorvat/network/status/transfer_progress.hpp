#pragma once
// The list of transfers in progress that the command loop reports to the UI thread.

#include <vector>

#include "qorvat/network/pt/state.hpp"
#include "qorvat/network/status/status_update.hpp"

namespace qorvat::network::status {

// Every transfer in progress, in this order: outbound transfers not yet wholly
// acknowledged (with their tags), queued sends that carry a tag (0 of 1
// packets), inbound transfers not yet wholly received (no tag).
std::vector<TransferProgress> transfer_progress(const pt::PtState& state);

}  // namespace qorvat::network::status
