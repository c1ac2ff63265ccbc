#pragma once
// The first stage of a presence event: the sync records of a pong's sealed
// tail, one per conversation the answering device shares with us, compared
// with our chains and rows. Pendings the peer evidently holds are dropped,
// given-up ones re-armed, our lane rotated when the peer is stuck, era
// adverts noted, a full history walk started when the copies differ, and rows
// the peer lacks queued to be served again. A record counts only from a device
// that takes part in that conversation. Nothing is sent here: the work goes
// to the call's lists.

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_set>

#include "qorvat/conversation/message_row.hpp"
#include "qorvat/network/status/status_update.hpp"
#include "qorvat/app/network_events/presence_state.hpp"
#include "qorvat/app/network_events/status_call.hpp"

namespace qorvat::app {

// Given up after this many retransmissions, until a sync record re-arms it.
inline constexpr std::uint8_t kGivenUpAfter = 8;
// At most this many rows are served again per record and pass.
inline constexpr std::size_t kReserveBatchRows = 8;

// The rows of a conversation worth serving again to a peer at `tip`, in row
// order: ours, not recovered, not deleted, newer than the tip, not pending
// and not served again before.
class ReserveCandidates {
 public:
  ReserveCandidates(std::span<const conversation::MessageRow> rows, std::int64_t tip,
                    const std::unordered_set<std::int64_t>& pending, const PresenceKey& chains_id,
                    const std::unordered_set<ReservedRow, ReservedRowHash>& reserved);
  std::optional<ReserveRow> next_reserve_row();

 private:
  std::span<const conversation::MessageRow> rows_;
  std::size_t at_ = 0;
  std::int64_t tip_;
  const std::unordered_set<std::int64_t>& pending_;
  PresenceKey chains_id_;
  const std::unordered_set<ReservedRow, ReservedRowHash>& reserved_;
};

void apply_sync_records(AppState& app, StatusCall& call, const network::status::Online& update);

}  // namespace qorvat::app
