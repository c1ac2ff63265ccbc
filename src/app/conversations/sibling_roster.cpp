/*
 * Takes in a group roster replicated by a sibling device. The bytes are decoded and verified, and
 * the id inside must match the announced one. A group not yet held also needs a genesis record
 * with a good signature before its conversation and local record are created. Only then are the
 * records merged.
 */
#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/groups/record_messages.hpp"
#include "qorvat/groups/roster_codec.hpp"
#include "qorvat/app/conversations/logged_id.hpp"
#include "qorvat/app/conversations/chain_sync.hpp"
#include "qorvat/app/messaging/inbound_frame.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/groups/roster_trust.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

namespace {

using logging::LogValue;

bool held_group(const AppState& app, const types::Id32& fid) {
  return std::ranges::find(app.molecules, fid, &groups::MoleculeRoster::molecule_id) != app.molecules.end();
}

// A group met first in a sibling's replication: its conversation (no walk,
// no rows, keyed by its id) and its local record.
void boot_group(AppState& app, const types::Id32& fid, const groups::GenesisRecord& genesis) {
  // The conversation may exist before the roster does, so it is looked up first to avoid a second
  // one under the same id.
  if (!find_conversation_by_token(app.conversations, fid)) {
    conversation::Conversation conv = conversation::Conversation::with_token(fid, {});
    conv.keyed_by_token = true;
    app.conversations.push_back(std::move(conv));
  }
  (void)molecule_local_of(app, fid);
  store_molecule_local(app, fid);
  logging::info("MOLECULE: booted \"{}\" ({}) from a sibling's replication",
                {LogValue::of_text(genesis.gen_title), logged_id(fid)});
}

}  // namespace

void take_sibling_roster(AppState& app, const types::Id32& fid, base::ByteView bytes) {
  std::expected<groups::MoleculeRoster, std::string> roster = groups::decode_molecule_roster(bytes);
  if (!roster) {
    logging::info("MOLECULE: sibling roster for {} failed verified read: {}",
                  {logged_id(fid), LogValue::of_text(roster.error())});
    return;
  }
  if (roster->molecule_id != fid) return;
  const bool is_new = !held_group(app, fid);
  if (is_new) {
    // The signature is checked before boot_group runs, so a refused roster leaves no conversation
    // or local record behind.
    const std::optional<groups::GenesisRecord>& genesis = roster->records.genesis;
    if (!genesis || !groups::genesis_signature_ok(*genesis)) {
      logging::info("MOLECULE: sibling roster for {} carries no verifiable genesis \u2014 refused", {logged_id(fid)});
      return;
    }
    boot_group(app, fid, *genesis);
  }
  // Every record counts only under a device already trusted for its party.
  const bool changed = take_molecule_records(app, fid, std::move(roster->records));
  // A new group whose records changed nothing still needs its index written, or the boot would go
  // unrecorded there.
  if (!changed && is_new) write_molecule_index(app, fid);
}

}  // namespace qorvat::app
