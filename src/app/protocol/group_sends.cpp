// The queued group sends of the refold step.

#include "qorvat/app/protocol/group_sends.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/conversation/row_kinds.hpp"
#include "qorvat/conversation/row_merge.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/messaging/post_message.hpp"
#include "qorvat/app/messaging/row_persist.hpp"
#include "qorvat/app/messaging/send_gate.hpp"
#include "qorvat/app/messaging/send_pipeline.hpp"
#include "qorvat/app/groups/member_catch_up.hpp"
#include "qorvat/app/groups/roster_trust.hpp"
#include "qorvat/app/protocol/fleet_folds.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/reach/member_routes.hpp"

namespace qorvat::app {
namespace {

using logging::info;
using logging::LogValue;

LogValue group_hex(const types::Id32& token) { return LogValue::of_text(base::to_hex(base::ByteView(token).first(4))); }

conversation::Conversation* group_conversation(AppState& app, const types::Id32& token) {
  auto it = std::ranges::find(app.conversations, token, &conversation::Conversation::token);
  return it == app.conversations.end() ? nullptr : &*it;
}

// The group's chains (the group record, under the group id), when its root
// (the lane root of its current era) is held here.
const types::FriendshipChains* held_root(AppState& app, const types::Id32& group) {
  if (std::ranges::find(app.molecules, group, &groups::MoleculeRoster::molecule_id) == app.molecules.end()) return nullptr;
  const types::FriendshipChains* chains = chains_of_friendship(app, group);
  return chains != nullptr && chains->lane_root ? chains : nullptr;
}

// Makes the control row the record asks for; the record now carries its time.
void make_control_row(AppState& app, QueuedGroupSend& s, const types::Id32& author) {
  const std::int64_t stamp = post_stamp(app);
  conversation::MessageRow row;
  row.timestamp = stamp;
  row.is_outgoing = true;
  row.notified = true;
  row.author = author;
  // A molecule frame of the record's kind (Wrap or Records).
  row.control = conversation::molecule_frame_control(static_cast<conversation::MoleculeFrameKind>(s.control_kind));
  if (conversation::Conversation* c = group_conversation(app, s.group_token)) conversation::merge_message_row(*c, row);
  s.message.timestamp = stamp;
  s.message.control = row.control;
  s.create_row = false;
  s.row_created = true;
}

// A standing member who is no friend and whose fleet was asked for (less
// than kFoldWait ago) but is not folded yet: a row sent now would reach its
// device only once the fold is in.
std::optional<types::Id32> member_fold_awaited(AppState& app, const types::Id32& group) {
  const auto roster = std::ranges::find(app.molecules, group, &groups::MoleculeRoster::molecule_id);
  if (roster == app.molecules.end() || app.folds_in_flight.empty()) return std::nullopt;
  const auto now = app.clock().monotonic_now();
  for (const types::Id32& party : standing_members_not_friends(app, roster->records)) {
    if (std::ranges::find(app.folded_peers, party, &FoldedPeer::member_id) != app.folded_peers.end()) continue;
    const auto member = roster->records.members.find(party);
    if (member == roster->records.members.end()) continue;
    if (fold_awaited(app, member->second.m_proof, now)) return party;
  }
  return std::nullopt;
}

// Whether the send took the record.
bool send_group_record(AppState& app, QueuedGroupSend& s, bool made_row) {
  const types::Id32& token = s.group_token;
  auto local = std::ranges::find(app.molecule_locals, token, &std::pair<types::Id32, groups::MoleculeLocal>::first);
  // A device that left still posts its leave: the records row alone goes out.
  const bool records_row = s.control_kind == static_cast<std::uint8_t>(conversation::MoleculeFrameKind::Records) &&
                           s.message.group && s.message.group->records;
  const bool leaving = local != app.molecule_locals.end() && local->second.phase == 3 && records_row;
  if (local != app.molecule_locals.end() && local->second.phase != 1 && local->second.phase != 2 && !leaving) {
    info("MOLECULE: cannot send in {} \u2014 phase {}", {group_hex(token), LogValue::of_unsigned(local->second.phase)});
    return false;
  }
  const types::FriendshipChains* chains = held_root(app, token);
  if (chains == nullptr) {
    info("MOLECULE: cannot send in {} \u2014 no root held", {group_hex(token)});
    return false;
  }
  if (const std::optional<types::Id32> member = member_fold_awaited(app, token)) {
    logging::log_record(logging::Level::debug,
                        "MOLECULE: {} waits for the fleet of member {} \u2014 the row is held until it folds",
                        {group_hex(token), group_hex(*member)});
    return false;
  }
  std::vector<types::Id32> reached;
  std::vector<BraidRoute> routes = member_braid_routes(app, token, &reached);
  if (routes.empty()) {
    info("MOLECULE: {} has no reachable member right now \u2014 the row is held for the sweep", {group_hex(token)});
    return false;
  }
  // Every group row names us as its sender (members drop a row without one)
  // and carries no woven list.
  if (!s.message.group) s.message.group.emplace();
  if (const std::optional<types::Id32> ours = types::party_id(app.identity, false)) s.message.group->sender = *ours;
  s.message.group->woven.clear();
  for (BraidRoute& owed : unreached_member_routes(app, token, reached)) routes.push_back(std::move(owed));
  if (!send_message_now(app, chains->friendship_id, token, std::move(routes), false, s.message)) return false;
  if (made_row) persist_conversation_by_token(app, token);
  return true;
}

}  // namespace

std::vector<BraidRoute> member_braid_routes(AppState& app, const types::Id32& group_id,
                                            std::vector<types::Id32>* members) {
  std::vector<BraidRoute> out;
  for (sync::MemberRoute& m : sync::molecule_member_routes(app, group_id)) {
    if (members != nullptr) members->push_back(m.member);
    out.push_back(BraidRoute{.relay_keys = std::move(m.relay_keys),
                             .addr = m.primary,
                             .alt = m.alternate,
                             .recipient_key = m.device_key,
                             .device_key = m.device_key});
  }
  return out;
}

namespace {

// Runs the due sends, or every queued one with `every`.
bool run_group_sends(AppState& app, bool every) {
  if (app.queued_group_sends.empty()) return false;
  std::vector<QueuedGroupSend> taken = std::move(app.queued_group_sends);
  app.queued_group_sends.clear();
  std::vector<QueuedGroupSend> ready;
  for (QueuedGroupSend& s : taken) {
    (every || s.queued_tick + 1 < app.tick_count ? ready : app.queued_group_sends).push_back(std::move(s));
  }
  if (ready.empty()) return false;
  if (!app.live_session) {
    for (QueuedGroupSend& s : ready) app.queued_group_sends.push_back(std::move(s));
    return false;
  }
  types::Id32 author{};
  {
    // The session's signing seed, only for its public key.
    const auto pair = primitives::Ed25519KeyPair::from_seed(app.live_session->parts[0].span());
    author = pair.public_key();
  }
  for (QueuedGroupSend& s : ready) {
    bool made_row = false;
    if (s.create_row) {
      make_control_row(app, s, author);
      made_row = true;
    }
    if (send_group_record(app, s, made_row)) {
      if (const conversation::Conversation* c = group_conversation(app, s.group_token)) {
        auto row = std::ranges::find_if(c->rows, [&](const conversation::MessageRow& r) {
          return r.is_outgoing && r.timestamp == s.message.timestamp;
        });
        if (row != c->rows.end() && app.fleet_hist_live_push) app.fleet_hist_live_push(app, s.group_token, row->clone());
      }
      continue;
    }
    if (made_row) {
      s.message.body.clear();
      // The row stays in its conversation; stored now, so an exit keeps it.
      if (every) persist_conversation_by_token(app, s.group_token);
    }
    s.queued_tick = app.tick_count;
    app.queued_group_sends.push_back(std::move(s));
  }
  return true;
}

}  // namespace

bool run_queued_group_sends(AppState& app) { return run_group_sends(app, false); }

bool post_group_message(AppState& app, const types::Id32& group, std::string_view text, std::uint8_t ref_kind,
                        std::int64_t ref_ts, std::span<const conversation::RowMark> marks) {
  if (!app.live_session) return false;
  conversation::Conversation* conv = group_conversation(app, group);
  if (conv == nullptr) return false;
  types::Id32 author{};
  {
    // The session's signing seed, only for its public key.
    const auto pair = primitives::Ed25519KeyPair::from_seed(app.live_session->parts[0].span());
    author = pair.public_key();
  }
  conversation::MessageRow row = outgoing_text_row(marks, std::string(text), post_stamp(app));
  row.ref_kind = ref_kind;
  row.ref_ts = ref_ts;
  row.author = author;
  take_staged_attachment(app, row);
  QueuedGroupSend s;
  s.message = ChatMessage{.body = row.content, .timestamp = row.timestamp, .ref_kind = ref_kind, .ref_ts = ref_ts};
  s.group_token = group;
  s.queued_tick = app.tick_count;
  conversation::merge_message_row(*conv, std::move(row));
  if (ref_kind != conversation::kEditRef && ref_kind != conversation::kReactionRef) conv->view_value = 0;
  persist_conversation_by_token(app, group);
  app.queued_group_sends.push_back(std::move(s));
  return true;
}

void post_every_queued_group_send(AppState& app) { (void)run_group_sends(app, true); }

}  // namespace qorvat::app
