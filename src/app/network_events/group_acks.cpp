#include "qorvat/app/network_events/group_acks.hpp"

#include <algorithm>
#include <string>

#include "logging/log.hpp"
#include "qorvat/conversation/row_merge.hpp"
#include "qorvat/groups/group_ops.hpp"
#include "qorvat/groups/member_acks.hpp"
#include "qorvat/groups/roster_codec.hpp"
#include "qxd/orven_time.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/types/era_rotation.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/chains_gate.hpp"
#include "qorvat/app/messaging/inbound_outcome.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/messaging/row_persist.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/groups/roster_trust.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/handlers/chat_arms.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;
using types::Id32;

constexpr conversation::ControlValue kEraWrap{.tag = 4, .sub_kind = 2};

bool our_row_is(const conversation::Conversation* conv, std::int64_t time, const conversation::ControlValue& control) {
  if (conv == nullptr) return false;
  const auto row = std::ranges::find_if(conv->rows, [time](const conversation::MessageRow& r) {
    return r.is_outgoing && r.timestamp == time;
  });
  return row != conv->rows.end() && row->control && conversation::message_payload_eq(*row->control, control);
}

// Whether our message at `time`, still owed, is the Records row carrying our
// leave of the group: an acknowledgement of an earlier row of ours (our member
// record or bundle) does not end the group before the leave is out.
bool carries_our_leave(const types::FriendshipChains& chains, const Id32& group, std::int64_t time,
                       const std::optional<Id32>& party) {
  if (!party) return false;
  const auto row = std::ranges::find(chains.pending_rows, time, &types::PendingRow::orven_time);
  if (row == chains.pending_rows.end()) return false;
  const std::optional<base::Bytes> records = groups::sent_records_payload(row->ident);
  if (!records) return false;
  const auto roster = groups::decode_molecule_roster(*records);
  return roster && roster->molecule_id == group && roster->records.leaves.contains(*party);
}

void apply_group_ack(AppState& app, StatusCall& call, const GroupAck& ack) {
  const Id32& group = ack.group_chains_id;
  const auto molecule = std::ranges::find(app.molecules, group, &groups::MoleculeRoster::molecule_id);
  if (molecule == app.molecules.end()) return;
  // Our own devices acknowledge nothing to us.
  const std::optional<Id32> ours = types::party_id(app.identity, false);
  std::optional<Id32> member = standing_member_of_device(app, group, ack.signer);
  if (member && member == ours) member.reset();
  if (!member) {
    logging::info("MOLECULE: ACK for {} from device {} \u2014 no standing member's device; ignored",
                  {hex4(group), hex4(ack.signer)});
    return;
  }
  types::FriendshipChains* chains = chains_of_friendship(app, group);
  if (chains == nullptr) return;
  const auto conv_at = find_conversation_by_token(app.conversations, group);
  conversation::Conversation* conv = conv_at ? &app.conversations[*conv_at] : nullptr;
  const std::int64_t t = ack.orven_time;

  bool era_cut = false;
  // Only a wrap still owed is one of the pending era's: an earlier era's wrap
  // left the owed rows at the cut-over it made, and a late or repeated
  // acknowledgement of it must not cut over to an era its member lacks.
  const bool owed = std::ranges::find(chains->pending_rows, t, &types::PendingRow::orven_time) != chains->pending_rows.end();
  if (chains->pending && owed && our_row_is(conv, t, kEraWrap)) {
    const std::size_t pendings = chains->pending_rows.size();
    if (const auto cut = types::rotate_era(*chains, network::process_time_base(), app.clock())) {
      logging::info(
          "MOLECULE: era cut over {} \u2192 {} in {} on the first wrap ACK \u2014 {} pending(s) re-serve on the fresh lane",
          {LogValue::of_text(era_tag_text(cut->retired_tag)), LogValue::of_text(era_tag_text(cut->current_tag)),
           hex4(group), LogValue::of_unsigned(pendings)});
      requeue_dropped_records(app, group, cut->dropped);
      era_cut = true;
    }
  }
  // An acknowledgement covers our earlier rows too, the leave among them.
  std::vector<std::int64_t> our_leaves;
  for (const types::PendingRow& row : chains->pending_rows) {
    if (row.orven_time <= t && is_our_pending_leave(app, group, row.orven_time)) our_leaves.push_back(row.orven_time);
  }
  // Rows are owed to member devices: the signing device is credited.
  const std::vector<std::int64_t> done =
      groups::apply_member_ack(*chains, t, ack.signer, qxd::OrvenTime::now(app.clock()));
  std::string progress = "complete";
  if (const auto p = std::ranges::find(chains->pending_rows, t, &types::PendingRow::orven_time);
      p != chains->pending_rows.end()) {
    progress = std::to_string(groups::acknowledged_recipients(*p)) + " of " + std::to_string(p->targets.size());
  }
  // The root goes once every member holds our leave: a member that lost it
  // is sent it again until then.
  if (std::ranges::any_of(our_leaves, [&](std::int64_t at) { return std::ranges::find(done, at) != done.end(); })) {
    logging::info("MOLECULE: leave of {} acknowledged by {} \u2014 root zeroized", {hex4(group), hex4(*member)});
    delete_molecule_chains(app, group);
    return;
  }
  logging::info("MOLECULE: ACK from {} for {} in {} \u2014 {}",
                {hex4(*member), LogValue::of_signed(t), hex4(group), LogValue::of_text(progress)});
  if (const types::FriendshipChains* now = chains_of_friendship(app, group)) persist_chains(app, *now, {});
  if (era_cut) {
    save_molecule_state(app, group);
  } else if (groups::MoleculeLocal& local = molecule_local_of(app, group); local.phase == 2) {
    // A member took our frame: the group is live here again (a straggler of
    // an era we never held had marked it catching up).
    local.phase = 1;
    store_molecule_local(app, group);
  }
  if (done.empty() || conv == nullptr) return;
  bool changed = false;
  for (conversation::MessageRow& r : conv->rows) {
    if (r.is_outgoing && !r.delivered && std::ranges::find(done, r.timestamp) != done.end()) {
      r.delivered = true;
      changed = true;
    }
  }
  if (changed) {
    persist_conversation_by_token(app, group);
    call.changed = true;
  }
}

}  // namespace

bool is_our_pending_leave(AppState& app, const Id32& group, std::int64_t time) {
  if (molecule_local_of(app, group).phase != 3) return false;
  const types::FriendshipChains* chains = chains_of_friendship(app, group);
  return chains != nullptr && carries_our_leave(*chains, group, time, types::party_id(app.identity, false));
}

void apply_group_acks(AppState& app, StatusCall& call) {
  for (const GroupAck& ack : call.group_acks) apply_group_ack(app, call, ack);
}

void mark_stale_era_groups(AppState& app, StatusCall& call) {
  std::vector<Id32> groups = call.stale_era_groups;
  if (groups.size() >= 2) {
    std::ranges::sort(groups);
    groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  }
  for (const Id32& group : groups) {
    groups::MoleculeLocal& local = molecule_local_of(app, group);
    if (local.phase != 1) continue;
    local.phase = 2;
    call.changed = true;
    store_molecule_local(app, group);
  }
}

}  // namespace qorvat::app
