#pragma once
// What the fleet folds of the flows step keep between ticks: the fold reports
// (one per fetched fleet chain), the refreshes awaiting one, the succession
// checks the fold rules ask for, the folded fleets of group members that are
// not friends, and the newest scheme report of our own fleet.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "qorvat/app/fleet/contact_fleet_refresh.hpp"
#include "zemk/succession.hpp"

namespace qorvat::app {

using FoldKey = std::array<std::uint8_t, 32>;

// One fetched and folded fleet chain of an identity: the refresh worker's report.
using FoldReport = sync::ContactFleetRefreshed;

// A group member that is not a friend, as its fleet was last folded.
struct FoldedPeer {
  std::vector<FoldKey> members;
  FoldKey member_id{};  // the member's party in the group
  FoldKey identity{};   // its handle proof
  std::int64_t tip = 0;
  friend bool operator==(const FoldedPeer&, const FoldedPeer&) = default;
};

// What the fold of our own fleet chain says of its signature schemes.
struct SchemeReport {
  std::vector<std::pair<FoldKey, std::uint16_t>> members;  // chain order, each device once
  std::vector<FoldKey> chain_locked;
  std::uint64_t member_count = 0;
  std::uint16_t floor = 0;
};

// A friend's chain whose genesis differs from the pinned one: the succession
// check asked for.
struct SuccessionAsk {
  FoldKey identity{};
  FoldKey pinned_genesis{};
  friend bool operator==(const SuccessionAsk&, const SuccessionAsk&) = default;
};

struct FleetFoldFields {
  // Fleet refreshes started and awaiting their fold report.
  std::vector<std::pair<FoldKey, base::Clock::Monotonic>> folds_in_flight;
  // Succession checks the fold rules asked for, not yet dispatched; the
  // identities whose check runs; their verdicts (made on first use).
  std::vector<SuccessionAsk> succession_queue;
  std::vector<FoldKey> succession_in_flight;
  std::optional<base::Sender<zemk::SuccessionVerdict>> succession_tx;
  std::optional<base::Receiver<zemk::SuccessionVerdict>> succession_rx;
  // Group members that are not friends, one entry per member id.
  std::vector<FoldedPeer> folded_peers;
  // The scheme reports of our own fleet's folds: made with the first fold
  // worker and kept; the report last logged.
  std::optional<base::Sender<SchemeReport>> scheme_report_tx;
  std::optional<base::Receiver<SchemeReport>> scheme_report_rx;
  std::optional<SchemeReport> held_scheme_report;
  // The two per-conversation sibling request queues, emptied when a sibling
  // joins so they are asked again of the new sibling set.
  std::vector<FoldKey> sibling_chain_requests;
  std::vector<FoldKey> sibling_era_requests;
};

}  // namespace qorvat::app
