#pragma once
// The record of one call of the network event drain. The handlers of the pass
// keep their own work short: what needs a second look at the application, a
// thread, a persist or a frame goes into one of the call's work lists or
// raises one of its flags, and the deferred stage works them off after the
// pass, in a fixed order. The record is made before the pre-loop, so a flag a
// pre-loop drain raises reaches the deferred stage of the same call; nothing
// of it outlives the call.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/status_update.hpp"
#include "qorvat/types/clutch_keys.hpp"
#include "qorvat/types/era_repair.hpp"
#include "qorvat/app/reach/attention.hpp"

namespace qorvat::app {

using DrainKey = std::array<std::uint8_t, 32>;

// One row to serve again from the durable store.
struct ReserveRow {
  std::string text;
  std::uint64_t orven_time = 0;
  std::uint8_t reference_kind = 0;
  std::uint64_t reference_time = 0;
};
struct ReserveBatch {
  DrainKey chains_id{};
  DrainKey device_key{};
  std::uint64_t contact_index = 0;
  std::vector<ReserveRow> rows;
};
struct ChainPullAsk {
  bool era_pull = false;
  std::uint64_t era_index = 0;
  DrainKey token{};
  DrainKey device_key{};
  bool has_tag = false;
  std::uint32_t era_tag = 0;
};
struct EraTrigger {
  DrainKey chains_id{};
  types::EraRepairTrigger trigger;
};
struct PigeonAck {
  DrainKey pigeon_hash{};
  std::uint32_t got = 0;
  std::uint32_t of = 0;
  DrainKey device_key{};
};
struct PigeonWant {
  std::vector<std::uint32_t> wanted;
  DrainKey pigeon_hash{};
  DrainKey device_key{};
};
struct ChainPullMiss {
  DrainKey token{};
  DrainKey device_key{};
};
struct DepartRequest {
  base::Bytes cs;  // the egg list
  std::uint64_t t = 0;
  DrainKey requester{};
  std::uint8_t it = 0;  // the intent
  std::optional<DrainKey> wc;
};
struct FleetRefetch {
  DrainKey handle_hash{};
  std::int64_t claimed_tip = 0;  // the fleet chain tip the friend claims
};
// A queued KEM response with the ceremony material its decapsulation needs.
struct KemDecap {
  DrainKey contact_id{};
  types::ClutchKemResponseBody response;
  types::ClutchKeypairs ours;
};
struct GroupAck {
  DrainKey group_chains_id{};
  DrainKey signer{};
  std::int64_t orven_time = 0;
};
struct ChainReset {
  DrainKey nonce{};
  std::uint64_t contact_index = 0;
  std::uint8_t flag = 0;
};

// A knock from a conversation token no contact answers yet, with the device
// that signed it; kept oldest first, no pair twice, at most kEarlyKnockCap.
struct EarlyKnock {
  DrainKey token{};
  DrainKey signer{};
  std::chrono::steady_clock::time_point at{};  // when it came (the services' monotonic clock)
  friend bool operator==(const EarlyKnock& a, const EarlyKnock& b) {
    return a.token == b.token && a.signer == b.signer;
  }
};
// Early knocks are kept for kEarlyKnockLife; while the memory is full of
// younger ones, a new knock is refused rather than one of them evicted, so a
// flood cannot push out a friend's knock before the add that waits for it.
// The network's strangers' rate lets fewer knocks in over one life than the
// memory holds.
inline constexpr std::size_t kEarlyKnockCap = 1024;
inline constexpr std::chrono::minutes kEarlyKnockLife{10};
// The fleet chain tip a friend's fleet was last refreshed for.
struct FleetStamp {
  DrainKey handle_hash{};
  std::int64_t tip = 0;
  friend bool operator==(const FleetStamp&, const FleetStamp&) = default;
};

// A focus claim that ended or was overtaken: its conversation and time.
struct VoidedClaim {
  DrainKey token{};
  std::int64_t osc = 0;
};
// A friend that came online, for the messages that wait on it.
struct CameOnline {
  std::string name;
  network::SocketAddr best;
  std::optional<network::SocketAddr> alternate;
  DrainKey friendship_id{};
  std::optional<DrainKey> pubkey;
  bool has_tip = false;
  std::int64_t tip = 0;  // what the friend last received from us, Orven ticks
};

// A message the timed retransmission gave up in this call.
struct GaveUp {
  DrainKey chains_id{};
  std::int64_t orven_time = 0;
  friend bool operator==(const GaveUp&, const GaveUp&) = default;
};

struct StatusCall {
  // The updates of this pass not yet applied: the carried ones first, then
  // what the Wi-Fi Direct intake synthesises; the channel comes after them.
  std::deque<network::status::StatusUpdate> pass_queue;

  // The work lists, in the order the deferred stage works them off.
  std::vector<DrainKey> ack_rows_changed;     // contact identity ids
  std::vector<DrainKey> era_cut_over_chains;  // chains ids
  std::vector<ReserveBatch> reserve_batches;
  std::vector<DrainKey> chainless_tokens;  // conversation tokens
  std::vector<ChainPullAsk> chain_pulls;
  std::vector<EraTrigger> era_triggers;
  std::vector<PigeonAck> pigeon_acks;
  std::vector<network::status::PigeonChunkReceived> pigeon_chunks;
  std::vector<PigeonWant> pigeon_wants;
  std::vector<ChainPullMiss> chain_pull_misses;
  std::vector<DepartRequest> depart_requests;
  std::vector<FleetRefetch> fleet_refetch;
  std::vector<DrainKey> consent_knocks;       // contact ids
  std::vector<std::uint64_t> parked_path_up;  // contact indexes
  std::vector<KemDecap> kem_decaps;
  std::vector<std::uint64_t> ceremony_completions;  // contact indexes
  std::vector<std::uint64_t> lan_pings;             // contact indexes
  std::vector<std::uint64_t> chain_probes;          // contact indexes
  std::vector<std::uint64_t> acked_contacts;        // contact indexes
  std::vector<DrainKey> acked_chains;  // chains ids, beside acked_contacts
  std::vector<GroupAck> group_acks;
  std::vector<DrainKey> stale_era_groups;  // group chains ids
  std::vector<ChainReset> chain_resets;
  std::vector<VoidedClaim> voided_claims;
  std::vector<CameOnline> came_online;
  // Filled by the timed retransmission: the messages it gave up, and the
  // friendships that had a message due (the doorbell's candidates).
  std::vector<GaveUp> gave_up;
  std::vector<DrainKey> rang_for;
  // The winner among the recorded ball holder and the claims of this pass.
  std::optional<sync::BallHolder> pass_ball_holder;
  // The device ids under "fleet.locked.", read once per call on first use.
  std::optional<std::vector<DrainKey>> fleet_lock_set;

  // The flags the deferred stage reads.
  bool sibling_presence_changed = false;
  bool sibling_came_online = false;
  std::optional<DrainKey> ball_holder_offline;  // the holder's device that went offline
  bool pong_seal_reseed = false;
  bool fleet_push_wanted = false;
  bool own_address_changed = false;
  bool probe_missed = false;
  std::optional<network::SocketAddr> last_lan_peer;  // the last IPv4 LAN peer of the pass

  // Something shown changed: the call's result.
  bool changed = false;
};

}  // namespace qorvat::app
