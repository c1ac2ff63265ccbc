/*
 * Applies the sync records in a peer device's Online update to our chains and stored rows. For
 * each record, apply_record finds the friendship by token, checks that the device belongs to it
 * and works out how far the peer has read our lane. That tip then drives the steps for anchor,
 * era, implied delivery, stall recovery and history, in this order, because they share and change
 * the same list of pending rows. Lane cut-overs, era triggers and batches of rows to serve again
 * are queued on the StatusCall.
 */
#include "qorvat/app/groups/roster_trust.hpp"
#include "qorvat/app/network_events/handlers/sync_records.hpp"

#include <algorithm>
#include <string>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/types/era_rotation.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/messaging/retransmit.hpp"
#include "qorvat/app/app_state.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;
using network::status::SyncRecord;

// Full history walks for one contact start at most this often.
constexpr std::int64_t kResyncSpacing = 120 * qxd::OrvenTime::ticks_per_second;

bool given_up(const types::PendingRow& row) { return retransmissions_of(row) >= kGivenUpAfter; }

// Whether `device` takes part in the conversation of the chains `id`: a
// current device of the friend of that friendship, of a member of that group,
// or of one of our own siblings that is not locked out.
bool speaks_for(AppState& app, const types::Id32& id, const types::FriendshipChains& chains,
                const PresenceKey& device) {
  for (const types::Contact& c : app.contacts) {
    if (!contact_holds_device(c, device)) continue;
    // A locked-out sibling, or a friend from another friendship, does not end the search: a later
    // contact or the group check may still vouch for the same device.
    if (c.sibling) {
      if (!c.locked_out) return true;
      continue;
    }
    if (c.friendship_id == id) return true;
  }
  return chains.group && standing_member_of_device(app, id, device).has_value();
}

// How far the peer has got on our lane. A tip of 0 with label_known set means it reports nothing
// from that lane; without label_known the 0 is only a default and proves nothing.
struct Tip {
  std::int64_t tip = 0;
  bool label_known = false;
};

// Finds the peer's time for our own lane. With heads A at 100 and B at 250, our label B gives 250,
// and a label C gives 0 with label_known set. A record without heads falls back to its single
// time.
Tip tip_of(const SyncRecord& r, const types::FriendshipChains& chains) {
  if (r.lane_heads.empty()) return Tip{static_cast<std::int64_t>(r.time), chains.our_label.has_value()};
  if (!chains.our_label) return Tip{};
  for (const auto& [lane, time] : r.lane_heads) {
    if (lane == *chains.our_label) return Tip{static_cast<std::int64_t>(time), true};
  }
  return Tip{0, true};
}

// Returns nothing when no rotation hook is installed or the hook itself declines. Callers then
// leave the lane as it is and queue no cut-over.
std::optional<LaneRotation> rotate(AppState& app, types::FriendshipChains& chains) {
  if (!app.presence_seams.rotate_own_lane) return std::nullopt;
  return app.presence_seams.rotate_own_lane(app, chains);
}

// An era tag as eight hex digits.
std::string tag_hex(std::uint32_t tag) {
  // The highest byte goes first, so the text reads like the number: 0x2a becomes 0000002a.
  const std::array<std::uint8_t, 4> be{static_cast<std::uint8_t>(tag >> 24), static_cast<std::uint8_t>(tag >> 16),
                                       static_cast<std::uint8_t>(tag >> 8), static_cast<std::uint8_t>(tag)};
  return base::to_hex(base::ByteView(be.data(), be.size()));
}

std::string era_text(const std::optional<std::uint32_t>& tag) { return tag ? tag_hex(*tag) : std::string("none"); }

// The peer is at our anchor while the oldest pending is given up: a fresh lane.
void anchor_step(AppState& app, StatusCall& call, const types::Id32& id, types::FriendshipChains& chains,
                 const Tip& tip) {
  // Checking label_known keeps the default 0 of an unlabelled lane from passing for the anchor.
  // Only the front row is examined, which relies on pending_rows being ordered oldest first.
  if (tip.tip != 0 || !tip.label_known || chains.pending_rows.empty() || !given_up(chains.pending_rows.front())) {
    return;
  }
  const std::optional<LaneRotation> r = rotate(app, chains);
  if (!r) return;
  logging::info(
      "LANE: peer at the ANCHOR of {}... with {} unlinkable exhausted pending(s) \u2014 rotated to {}..., re-serving "
      "undelivered rows on the fresh lane",
      {LogValue::of_text(key8(r->previous)), LogValue::of_unsigned(r->dropped), LogValue::of_text(key8(r->current))});
  call.era_cut_over_chains.push_back(id);
}

// Remembers the last era each device advertised for these chains, raises a trigger when a new
// advert differs from our era, and drops our retired lanes once the peer is known to have moved
// on.
void era_step(AppState& app, StatusCall& call, const types::Id32& id, types::FriendshipChains& chains,
              const SyncRecord& r, const PresenceKey& device) {
  if (r.era_tag == 0) return;
  const EraAdvert advert{r.era, r.era_tag};
  // The first advert from a device counts as new. An identical one later is a repeat and raises no
  // second trigger, while a changed one can raise it again.
  const auto [it, fresh] = app.era_adverts.try_emplace(ChainsDevice{id, device}, advert);
  const bool repeated = !fresh && it->second == advert;
  it->second = advert;
  const std::optional<std::uint32_t> ours = types::era_tag(chains);
  const bool same_era = ours && *ours == r.era_tag;
  if (!repeated && !same_era) {
    logging::info("ERA: {} advertises era#{} (index {}) for a friendship we hold at era#{} (index {})",
                  {LogValue::of_text(key8(device)), LogValue::of_text(tag_hex(r.era_tag)),
                   LogValue::of_unsigned(r.era), LogValue::of_text(era_text(ours)),
                   LogValue::of_unsigned(chains.era_index)});
    call.era_triggers.push_back(EraTrigger{id, types::StaleEraObserved{r.era, r.era_tag}});
  }
  // Two proofs are needed before the retired lanes go: the peer advertises our current era, and at
  // least one row has arrived since the ratchet. Dropping them sooner could lose frames still on
  // their way under the old era.
  if (!same_era || !chains.retired || chains.rows_since_ratchet == 0) return;
  // Read before the drop so that the log can still name the retired era.
  const std::uint64_t retired_index = chains.retired->index;
  if (types::drop_prior_era_lanes(chains, app.clock())) {
    logging::info("ERA: retired era #{} dropped \u2014 {} is on era#{} and a current-era frame has landed",
                  {LogValue::of_unsigned(retired_index), LogValue::of_text(key8(device)),
                   LogValue::of_text(era_text(ours))});
  }
}

// Removes pending rows the peer must already have, judging by its tip. With a tip of 250, rows at
// 100 and 250 go and one at 300 stays. The size of the range from remove_if is the number removed,
// and it has to be read before the erase.
void implied_delivery(types::FriendshipChains& chains, std::int64_t tip) {
  const auto gone = std::ranges::remove_if(chains.pending_rows,
                                           [&](const types::PendingRow& p) { return p.orven_time <= tip; });
  const auto removed = static_cast<std::uint64_t>(gone.size());
  chains.pending_rows.erase(gone.begin(), gone.end());
  if (removed == 0) return;
  logging::info("CHAT: {} pending(s) at/below peer lane tip {} \u2014 implied-delivered by the sync record",
                {LogValue::of_unsigned(removed), LogValue::of_signed(tip)});
}

// Gives exhausted rows another round of retries and counts how often this happens while the peer's
// tip stands still. The second time at the same tip, the lane is rotated, since more retries on it
// are unlikely to help.
void stall_recovery(AppState& app, StatusCall& call, const types::Id32& id, types::FriendshipChains& chains,
                    std::int64_t tip, std::int64_t now) {
  std::uint64_t rearmed = 0;
  for (types::PendingRow& p : chains.pending_rows) {
    if (!given_up(p)) continue;
    p.attempts = 1;
    // Setting the next attempt to now makes the row due at once instead of after its old delay.
    p.next_attempt = now;
    ++rearmed;
  }
  if (rearmed == 0) return;
  logging::info("CHAT: re-armed {} given-up pending msg(s) past peer lane tip {} (stall recovery)",
                {LogValue::of_unsigned(rearmed), LogValue::of_signed(tip)});
  // A new entry starts at 0 and is raised to 1 below, while a moved tip restarts at 1 directly.
  // Either way the present call counts as the first at that tip. Calls that re-arm nothing return
  // earlier and leave the count alone.
  const auto [it, fresh] = app.stuck_lanes.try_emplace(id, StuckLane{tip, 0});
  StuckLane& stuck = it->second;
  if (stuck.tip != tip) {
    stuck = StuckLane{tip, 1};
    return;
  }
  // The count stops at 255 so that it cannot wrap. It can keep growing when no rotation takes
  // place, because the entry then stays and the next re-arm tries again.
  if (stuck.repeats < 255) ++stuck.repeats;
  if (stuck.repeats < 2) return;
  const std::uint8_t repeats = stuck.repeats;
  const std::optional<LaneRotation> r = rotate(app, chains);
  if (!r) return;
  logging::info(
      "LANE: peer's head for our lane STUCK at {} thru {} exhaust\u2192re-arm ladders ({} pending(s)) \u2014 rotated "
      "{}... to {}..., re-serving on the fresh lane",
      {LogValue::of_signed(tip), LogValue::of_unsigned(repeats), LogValue::of_unsigned(r->dropped),
       LogValue::of_text(key8(r->previous)), LogValue::of_text(key8(r->current))});
  call.era_cut_over_chains.push_back(id);
  // The count belonged to the old lane, so the fresh one starts without it.
  app.stuck_lanes.erase(id);
}

bool digest_blank(const PresenceKey& k) {
  return std::ranges::all_of(k, [](std::uint8_t b) { return b == 0; });
}

// The peer's testimony against ours; whether the re-serve step goes on.
bool testimony_allows_serving(AppState& app, const ChainsDevice& key, const SyncRecord& r, std::int64_t tip,
                              std::uint32_t ours) {
  // The testimony is the peer's tip, row count and digest. If one of them differs from the stored
  // entry, the peer has moved, and the entry is replaced with a serve count of 0.
  const ReserveTestimony said{r.hash, tip, r.number, 0};
  const auto [it, fresh] = app.reserve_testimony.try_emplace(key, said);
  ReserveTestimony& t = it->second;
  if (fresh) return true;
  if (t.tip != tip || t.row_count != r.number || t.rows_digest != r.hash) {
    t = said;
    return true;
  }
  if (t.serve_count < kReserveServeCap) return true;
  // Stepping one past the cap makes the parked message appear once; later calls with the same
  // testimony fall through to the refusal. Serves themselves are not counted here.
  if (t.serve_count == kReserveServeCap) {
    t.serve_count = kReserveServeCap + 1;
    logging::info(
        "CHAT: re-serve cap spent at tip {} with peer testimony unchanged (theirs {} rows vs ours {}) \u2014 parked "
        "until their sync record moves",
        {LogValue::of_signed(tip), LogValue::of_unsigned(r.number), LogValue::of_unsigned(ours)});
  }
  return false;
}

std::string lane_heads_text(const SyncRecord& r) {
  std::string out;
  for (const auto& [lane, time] : r.lane_heads) {
    if (!out.empty()) out += ' ';
    out += key8(lane) + "@" + std::to_string(time);
  }
  return out;
}

// Picks stored rows above the peer's tip that are neither still being retried nor served again
// before, and queues them for this one device. The caller must ensure that we hold more rows than
// the peer reports.
void reserve_step(AppState& app, StatusCall& call, const types::Id32& id, const types::FriendshipChains& chains,
                  const conversation::Conversation& conversation, std::size_t contact, const SyncRecord& r,
                  const PresenceKey& device, std::int64_t tip, std::uint32_t ours) {
  if (!testimony_allows_serving(app, ChainsDevice{id, device}, r, tip, ours)) return;
  std::unordered_set<std::int64_t> pending;
  for (const types::PendingRow& p : chains.pending_rows) {
    // A row still being retried will reach the peer by itself, so serving it here would send it
    // twice. Given-up rows stay out of the set and remain candidates.
    if (!given_up(p)) pending.insert(p.orven_time);
  }
  ReserveCandidates candidates(conversation.rows, tip, pending, id, app.reserved_rows);
  std::vector<ReserveRow> rows;
  while (std::optional<ReserveRow> row = candidates.next_reserve_row()) rows.push_back(std::move(*row));
  // Sorting comes before the cut so that the batch holds the oldest missing rows rather than
  // whichever were stored first.
  std::ranges::stable_sort(rows, {}, &ReserveRow::orven_time);
  if (rows.size() > kReserveBatchRows) rows.resize(kReserveBatchRows);
  // Cannot fall below zero, because history_step returns before this call unless ours is larger:
  // 12 rows against 9 gives 3.
  const std::uint64_t behind = ours - r.number;
  if (!rows.empty()) {
    logging::info(
        "CHAT: peer device {} {} row(s) behind with our lane tip {} \u2014 re-serving {} row(s) from the durable "
        "store (the pending list called them delivered)",
        {LogValue::of_text(key8(device)), LogValue::of_unsigned(behind), LogValue::of_signed(tip),
         LogValue::of_unsigned(rows.size())});
    // A tip of 0 can mean that the peer has nothing from our lane or that the labels do not match,
    // so both sides are logged to tell these apart.
    if (tip == 0) {
      logging::info("CHAT: tip 0 from {} \u2014 our label {} vs their {} lane head(s) [{}] (record last_received_osc "
                    "{}, {} rows)",
                    {LogValue::of_text(key8(device)),
                     LogValue::of_text(chains.our_label ? key8(*chains.our_label) : std::string("NONE")),
                     LogValue::of_unsigned(r.lane_heads.size()), LogValue::of_text(lane_heads_text(r)),
                     LogValue::of_unsigned(r.time), LogValue::of_unsigned(r.number)});
    }
    call.reserve_batches.push_back(ReserveBatch{id, device, contact, std::move(rows)});
    return;
  }
  // Without earlier serves for these chains, an empty batch has another cause, such as rows still
  // pending, and the divergence message would mislead.
  const bool served_before = std::ranges::any_of(app.reserved_rows, [&](const ReservedRow& s) {
    return s.chains_id == id;
  });
  if (!served_before) return;
  logging::info(
      "CHAT: peer device {} still {} row(s) behind at tip {} but every candidate row was already re-served once "
      "\u2014 a counting divergence, not a delivery hole; not re-serving",
      {LogValue::of_text(key8(device)), LogValue::of_unsigned(behind), LogValue::of_signed(tip)});
}

std::optional<std::size_t> friend_of_chains(const AppState& app, const types::Id32& id) {
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    if (app.contacts[i].friendship_id == id) return i;
  }
  return std::nullopt;
}

bool from_a_sibling(const AppState& app, const PresenceKey& device) {
  return std::ranges::any_of(app.contacts, [&](const types::Contact& c) { return c.sibling && c.pubkey == device; });
}

// Compares the peer's copy of the rows with ours, then serves what it lacks.
void history_step(AppState& app, StatusCall& call, const types::Id32& id, const types::FriendshipChains& chains,
                  const SyncRecord& r, const PresenceKey& device, std::int64_t tip, std::int64_t now) {
  // No rows and a blank digest give nothing to compare, so such a record must not start a walk or
  // a serve.
  if (r.number == 0 && digest_blank(r.hash)) return;
  const std::optional<std::size_t> contact = friend_of_chains(app, id);
  if (!contact || app.contacts[*contact].sibling) return;
  conversation::Conversation* conversation = conversation_for_contact(app, *contact);
  if (conversation == nullptr) return;
  const conversation::RowDigest ours = conversation::conversation_row_digest(*conversation);
  // Only ever set in this step; a later record with fewer rows does not clear it.
  if (ours.count < r.number) conversation->history_behind = true;
  if (ours.count == r.number && ours.digest == r.hash) {
    // Equal count and digest mean that the peer holds the same rows. If that peer is one of our
    // own devices, our outgoing rows are known to exist on a second device, which fleet_held
    // records.
    if (from_a_sibling(app, device)) {
      for (conversation::MessageRow& row : conversation->rows) {
        if (row.is_outgoing) row.fleet_held = true;
      }
    }
    return;
  }
  types::Contact& c = app.contacts[*contact];
  const bool walk_idle = !conversation->history || conversation->history->hist_complete;
  // A peer with as many rows or more may have some we lack, so we walk the history, unless a walk
  // is running or the last began within the spacing. With 40 rows here, a differing 40 or 45 there
  // leads to a walk, while 35 goes on to serving.
  if (r.number >= ours.count && walk_idle && now - c.last_full_resync > kResyncSpacing) {
    c.last_full_resync = now;
    logging::info("HISTORY: digest mismatch with {} (ours {} rows, theirs {}) \u2014 full resync walk",
                  {LogValue::of_text(key8(c.identity_hash)), LogValue::of_unsigned(ours.count),
                   LogValue::of_unsigned(r.number)});
    conversation->history = conversation::HistoryState::armed();
  }
  if (r.number >= ours.count) return;
  reserve_step(app, call, id, chains, *conversation, *contact, r, device, tip, ours.count);
}

void apply_record(AppState& app, StatusCall& call, const SyncRecord& r, const PresenceKey& device, std::int64_t now) {
  const auto entry = std::ranges::find_if(app.friendships, [&](const auto& f) { return f.second.token == r.tok; });
  if (entry == app.friendships.end()) return;
  const types::Id32 id = entry->first;
  // The steps below all work through this reference into app.friendships, so nothing they call,
  // rotation hook included, may remove the entry.
  types::FriendshipChains& chains = entry->second;
  if (!speaks_for(app, id, chains, device)) {
    logging::info("PRESENCE: sync record for {} from device {} outside that conversation \u2014 skipped",
                  {LogValue::of_text(key8(r.tok)), LogValue::of_text(key8(device))});
    return;
  }
  // Taken once, before a step can rotate the lane, so that the later steps judge by the label held
  // when the record arrived.
  const Tip tip = tip_of(r, chains);
  anchor_step(app, call, id, chains, tip);
  era_step(app, call, id, chains, r, device);
  // Must run before stall recovery. Otherwise rows the peer already has would be armed again and
  // would count towards a stuck lane.
  implied_delivery(chains, tip.tip);
  stall_recovery(app, call, id, chains, tip.tip, now);
  history_step(app, call, id, chains, r, device, tip.tip, now);
}

}  // namespace

ReserveCandidates::ReserveCandidates(std::span<const conversation::MessageRow> rows, std::int64_t tip,
                                     const std::unordered_set<std::int64_t>& pending, const PresenceKey& chains_id,
                                     const std::unordered_set<ReservedRow, ReservedRowHash>& reserved)
    : rows_(rows), tip_(tip), pending_(pending), chains_id_(chains_id), reserved_(reserved) {}

// Returns the next row worth serving, or nothing at the end. The position is kept between calls
// and moves on before the checks, so each stored row is looked at once.
std::optional<ReserveRow> ReserveCandidates::next_reserve_row() {
  while (at_ < rows_.size()) {
    const conversation::MessageRow& row = rows_[at_++];
    // The tip itself counts as received: with a tip of 250, a row at 250 is skipped and one at 251
    // qualifies.
    if (!row.is_outgoing || row.recovered || row.deleted || row.timestamp <= tip_) continue;
    // The served-before key pairs the chains with the time, so an equal timestamp in another
    // conversation does not block this row.
    if (pending_.contains(row.timestamp) || reserved_.contains(ReservedRow{chains_id_, row.timestamp})) continue;
    return ReserveRow{row.content, static_cast<std::uint64_t>(row.timestamp), row.ref_kind,
                      static_cast<std::uint64_t>(row.ref_ts)};
  }
  return std::nullopt;
}

void apply_sync_records(AppState& app, StatusCall& call, const network::status::Online& update) {
  if (update.tail.sync.empty()) return;
  // Read once so that retry times and resync spacing use the same instant for all records of the
  // update.
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  for (const SyncRecord& r : update.tail.sync) apply_record(app, call, r, update.device, now);
}

}  // namespace qorvat::app
