// The era wrap inside a group: opened on the seal worker, installed by the tick.

#include "qorvat/app/groups/era_wrap_intake.hpp"

#include <algorithm>
#include <utility>

#include "logging/log.hpp"
#include "qorvat/crypto/clutch/era_exchange.hpp"
#include "qorvat/groups/era_wraps.hpp"
#include "qorvat/groups/group_ops.hpp"
#include "qorvat/groups/standing.hpp"
#include "qorvat/types/chain_upkeep.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/log_ids.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/groups/era_mint.hpp"
#include "qorvat/app/groups/era_ties.hpp"
#include "qorvat/app/groups/frame_handling.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/handlers/chat_arms.hpp"

namespace qorvat::app {
namespace {

using groups::Id32;
using logging::LogValue;

// Takes an era wrap addressed to this device from its arrival to an installed era.
// on_era_wrap_frame lists the group in app.wrap_opens and posts the slow opening; take_wrap_opened
// brings the result back and checks it against the chains as they stand by then, not as they were
// at arrival. While a group is listed, hold_for_era_wrap can park its frames, and sealed mints can
// wait in app.mints_behind_wraps. settle_after_wrap lets both go once no opening is left for the
// group.
std::optional<Id32> wrap_own_device(const AppState& app) {
  if (const zemk::DeviceSigner* keys = app.services->device_keys()) return keys->ed25519_public_key();
  return std::nullopt;
}

// We hold the group's record and roster and stand in it.
bool in_group(AppState& app, const Id32& g) {
  const groups::MoleculeRoster* roster = groups::find_roster(std::span<const groups::MoleculeRoster>(app.molecules), g);
  const std::optional<Id32> party = types::party_id(app.identity, false);
  return chains_of_friendship(app, g) != nullptr && roster != nullptr && party &&
         groups::is_standing(roster->records, *party);
}

// Shared by three cases: a number that is neither the next era nor a rival, an opened secret that
// is not 32 bytes long, and a rival that turns out to be the era in force.
void refuse_not_next(std::uint64_t era, const Id32& g, std::uint64_t held) {
  logging::info(
      "MOLECULE: wrap for era {} in {} while we hold {} \u2014 not the next era; ignored (re-serve carries the one "
      "we need)",
      {LogValue::of_unsigned(era), hex4(g), LogValue::of_unsigned(held)});
}

LogValue minter_text(const std::optional<Id32>& device) {
  return device ? hex4(*device) : LogValue::of_text("(unknown)");
}

// Another era of a number we hold, from a device not lower than its minter.
void refuse_rival(std::uint64_t era, const Id32& g, const std::optional<Id32>& from, const std::optional<Id32>& held) {
  logging::info("MOLECULE: wrap for era {} in {} minted by {} \u2014 the era of that number minted by {} is kept; ignored",
                {LogValue::of_unsigned(era), hex4(g), minter_text(from), minter_text(held)});
}

// The opened secret against the chains as they are now.
void install_opened(AppState& app, const WrapOpened& o) {
  const Id32& g = o.group;
  // o.in_group was noted when the wrap arrived. A group that was left while the opening ran must
  // not get a new era now.
  if (o.in_group && !in_group(app, g)) {
    logging::info("MOLECULE: wrap for era {} in {} \u2014 we left the group before it was opened; dropped",
                  {LogValue::of_unsigned(o.era), hex4(g)});
    return;
  }
  // Looked up again because no pointer to the chains travels with the posted job; they may have
  // changed or gone in the meantime.
  types::FriendshipChains* chains = chains_of_friendship(app, g);
  if (!o.secret || chains == nullptr || !chains->lane_root || !chains->history_key) {
    logging::info("MOLECULE: wrap for era {} in {} does not open against our bundle \u2014 ignored",
                  {LogValue::of_unsigned(o.era), hex4(g)});
    return;
  }
  const base::SecretBytes& opened = *o.secret;
  // The next era comes from the one in force; a rival of the era in force
  // (another of its number) from the retired one both came from.
  const bool next = o.era == chains->era_index + 1;
  // Example: with era 5 in force and era 4 retired, a wrap for 6 is next and a wrap for 5 is a
  // rival, while 4 and 7 are refused. Without era 4's history key a rival can't be derived, so it
  // is refused too.
  const bool rival = o.era == chains->era_index && chains->retired && chains->retired->index + 1 == o.era &&
                     chains->retired->history_key.has_value();
  if ((!next && !rival) || opened.size() != 32) {
    refuse_not_next(o.era, g, chains->era_index);
    return;
  }
  // Both references point into the chains, so they are used up by the key derivation below, before
  // replace_era_in_force or set_pending_era changes what they refer to.
  const types::Key32& from_root = next ? *chains->lane_root : chains->retired->root;
  const std::optional<types::Key32>& from_history = next ? chains->history_key : chains->retired->history_key;
  const Id32 token = types::molecule_token_key(g);
  // Both key material slots stay empty; the era number and the wrap's own nonce are what tie the
  // transcript to this wrap.
  const Id32 transcript = crypto::clutch::era_transcript_hash(token, o.era, o.nonce, types::kEraFullSet,
                                                              types::EraKeyMaterial{}, types::EraKeyMaterial{});
  // The fixed-size span takes 32 bytes without looking at the buffer's length, so it depends on
  // the size check above.
  types::EraKeys keys = crypto::clutch::derive_era_keys(g, o.era, from_root.span(), from_history,
                                                        std::span<const std::uint8_t, 32>(opened.data(), 32), transcript);
  types::PendingEra pending;
  pending.index = o.era;
  // Computed from the lane root before the next line moves that root away.
  pending.tag = types::era_tag_of_key(keys.lane_root.span());
  pending.root = std::move(keys.lane_root);
  pending.history_key = std::move(keys.history_key);
  // Copied out because pending is moved into the chains before the minter is noted under this tag.
  const std::uint32_t tag = pending.tag;
  if (rival) {
    if (pending.root == *chains->lane_root) {
      refuse_not_next(o.era, g, chains->era_index);  // the era in force, again
      return;
    }
    // The era in force yields only to a strictly lower minter device. If either minter is unknown,
    // or both are the same device, it stays. The comparison comes first in the condition, so a
    // losing rival never reaches replace_era_in_force, which retires lanes and rotates the chains.
    const std::optional<Id32> held = era_minter(app, g, chains->era_index, *types::era_tag(*chains));
    if (!incoming_era_kept(held, o.signer, true) || !replace_era_in_force(app, g, std::move(pending))) {
      refuse_rival(o.era, g, o.signer, held);
      return;
    }
    if (o.signer) note_era_minter(app, g, o.era, tag, *o.signer);
    return;
  }
  // Two eras of one number compete before either is in force. Here the incoming one also wins when
  // a minter is unknown or both are the same device, unlike the rival case above. A pending era
  // with the same root skips the contest and is simply set again.
  if (chains->pending && chains->pending->index == o.era && chains->pending->root != pending.root) {
    const std::optional<Id32> held = era_minter(app, g, o.era, chains->pending->tag);
    if (!incoming_era_kept(held, o.signer, false)) {
      refuse_rival(o.era, g, o.signer, held);
      return;
    }
    // Must run while chains->pending still holds the losing root, which is the key for finding our
    // own mint. If the era was ours, its queued wraps go as well, so members are not sent an era
    // that was given up.
    drop_own_pending_era(app, g, chains->pending->root, o.era);
  }
  (void)types::set_pending_era(*chains, std::move(pending), app.clock());
  // Noted so that a later era of the same number can be compared by device. Noting era 7 also
  // drops this group's entries up to era 5 and keeps those of era 6.
  if (o.signer) note_era_minter(app, g, o.era, tag, *o.signer);
  // Saved here for the pending path; the rival path has already saved inside replace_era_in_force.
  persist_molecule_chains(app, g);
  logging::info(
      "MOLECULE: era {} for {} installed as pending \u2014 cutover on the first frame tagged with it or our next send",
      {LogValue::of_unsigned(o.era), hex4(g)});
}

// The group's waiting frames go through the drain again, in their order.
void release_frames_for(AppState& app, const Id32& g) {
  // Frames of other groups are collected in a new list, which keeps their order as well as that of
  // the released ones.
  std::vector<FrameForWrap> kept;
  for (FrameForWrap& f : app.frames_for_wraps) {
    if (f.group == g) {
      app.carried_updates.emplace_back(std::move(f.frame));
    } else {
      kept.push_back(std::move(f));
    }
  }
  app.frames_for_wraps = std::move(kept);
}

}  // namespace

// Tries the candidate secrets in turn and stops at the first that opens the wrap. All of them are
// wiped afterwards, on success or failure, so a job can be opened once only. With no candidates
// the result is empty, which install_opened reports as a wrap that does not open.
std::optional<base::SecretBytes> WrapToOpen::open() {
  std::optional<base::SecretBytes> opened;
  for (const types::KemSet& s : secrets) {
    opened = groups::open_molecule_wrap(s, bundle, kem, device, era, salt, sealed);
    if (opened) break;
  }
  for (types::KemSet& s : secrets) types::wipe_kem_set(s);
  return opened;
}

// Builds a job that owns copies of what it needs, so the opening does not read the chains while
// the app changes them. Null chains give a job without secrets, which then opens nothing.
WrapToOpen wrap_to_open(const types::FriendshipChains* chains, const conversation::GroupWrap& w,
                        const conversation::EraKeyMaterial& keys, const Id32& device) {
  // The values are given by position and must follow the field order of WrapToOpen.
  WrapToOpen job{{}, w.bundle, types::EraKeyMaterial{keys.mlkem, keys.x25519, keys.hqc}, device, w.era, w.nonce, w.wrapped};
  // Only the secrets of the bundle the wrap names can open it.
  if (chains != nullptr) {
    // Walks from the back, so the sets added last are tried first.
    for (auto it = chains->kem_sets.rbegin(); it != chains->kem_sets.rend(); ++it) {
      if (it->bundle_id == w.bundle) job.secrets.push_back(*it);
    }
  }
  return job;
}

// Counts openings of both sorts, wraps inside the group and wraps answering a join, since frames
// must wait for either.
bool era_wrap_opening(const AppState& app, const Id32& group) {
  return std::ranges::find(app.wrap_opens, group) != app.wrap_opens.end() ||
         std::ranges::find(app.join_wrap_opens, group) != app.join_wrap_opens.end();
}

// Does nothing while another opening for the group is running; the last one to finish does the
// releasing. Frames are handed back before the mints that waited are taken.
void settle_after_wrap(AppState& app, const Id32& group) {
  if (era_wrap_opening(app, group)) return;
  release_frames_for(app, group);
  // The list is emptied into a local one first, because the loop below puts the mints of other
  // groups back into app.mints_behind_wraps while it walks.
  std::vector<MintSealed> behind = std::move(app.mints_behind_wraps);
  app.mints_behind_wraps.clear();
  for (MintSealed& m : behind) {
    if (m.group == group) {
      take_mint_sealed(app, std::move(m));
    } else {
      app.mints_behind_wraps.push_back(std::move(m));
    }
  }
}

// True means the frame was moved into the waiting list and the caller no longer has it. False,
// when nothing is being opened for the group or the list is full, leaves the frame untouched for
// the caller to handle. The limit kFramesForWraps is shared by all groups.
bool hold_for_era_wrap(AppState& app, const Id32& group, network::status::ChatMessage& frame) {
  if (!era_wrap_opening(app, group) || app.frames_for_wraps.size() >= kFramesForWraps) return false;
  logging::log_record(logging::Level::debug, "MOLECULE: frame tagged era {} in {} waits for the wrap being opened",
                      {LogValue::of_text(era_tag_text(frame.era)), hex4(group)});
  app.frames_for_wraps.push_back(FrameForWrap{group, std::move(frame)});
  return true;
}

void on_era_wrap_frame(AppState& app, const MoleculeFrameIn& in, const Id32& g) {
  const std::optional<Id32> own = wrap_own_device(app);
  // A wrap is made for one device, so one for another recipient is dropped without a log line, as
  // is one that came without era keys.
  if (!in.frame->wrap || in.era_keys == nullptr || !own || *own != in.frame->wrap->recipient) return;
  const conversation::GroupWrap& w = *in.frame->wrap;
  // Membership is recorded now so that install_opened can tell a group left during the opening
  // from one we were not in at arrival.
  WrapOpened opened{.group = g, .era = w.era, .nonce = w.nonce, .signer = in.signer, .in_group = in_group(app, g)};
  // The decapsulations are the slow part: on the seal worker, taken by the tick.
  app.wrap_opens.push_back(g);
  post_wrap_open(app, std::move(opened), chains_of_friendship(app, g), w, *in.era_keys, *own);
}

// Removes a single entry, as the list holds one per running opening. With two wraps for one group,
// the first result leaves one entry behind and the frames keep waiting for the second.
void forget_wrap_open(std::vector<Id32>& opens, const Id32& group) {
  if (const auto at = std::ranges::find(opens, group); at != opens.end()) opens.erase(at);
}

// The order matters. The entry goes first, or settle_after_wrap would still see this opening and
// release nothing. The era is installed before settling, so the released frames meet chains that
// already know it.
void take_wrap_opened(AppState& app, WrapOpened opened) {
  forget_wrap_open(app.wrap_opens, opened.group);
  install_opened(app, opened);
  settle_after_wrap(app, opened.group);
}

}  // namespace qorvat::app
