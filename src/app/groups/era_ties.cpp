#include "qorvat/app/groups/era_ties.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/conversation/control_value.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/types/era_rotation.hpp"
#include "qorvat/app/network_events/handlers/chat_arms.hpp"
#include "qorvat/app/log_ids.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/groups/molecule_state.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

using groups::Id32;
using logging::LogValue;

void note_era_minter(AppState& app, const Id32& group, std::uint64_t index, std::uint32_t tag, const Id32& device) {
  std::erase_if(app.era_minters, [&](const EraMinter& e) {
    return e.group == group && (e.index + 1 < index || (e.index == index && e.tag == tag));
  });
  app.era_minters.push_back(EraMinter{group, index, tag, device});
}

std::optional<Id32> era_minter(const AppState& app, const Id32& group, std::uint64_t index, std::uint32_t tag) {
  const auto at = std::ranges::find_if(app.era_minters, [&](const EraMinter& e) {
    return e.group == group && e.index == index && e.tag == tag;
  });
  if (at == app.era_minters.end()) return std::nullopt;
  return at->device;
}

bool incoming_era_kept(const std::optional<Id32>& held, const std::optional<Id32>& incoming, bool held_in_force) {
  if (!held || !incoming) return !held_in_force;
  if (*incoming == *held) return !held_in_force;
  return *incoming < *held;
}

namespace {

// A joiner we sent era `index` whole is served the era kept, once it settles here.
void serve_joiner_again(AppState& app, const Id32& group, std::uint64_t index, HeldMint answer) {
  logging::info("MOLECULE: era {} of {} we sent whole to a joiner is dropped \u2014 the era kept goes to the joiner "
                "whole",
                {LogValue::of_unsigned(index), hex4(group)});
  app.held_mints.push_back(std::move(answer));
}

// Our era `index` with lane root `root` gives way to another of its number.
// False when the era is not ours.
bool forget_own_era(AppState& app, const Id32& group, const types::Key32& root, std::uint64_t index) {
  const auto own = std::ranges::find_if(app.own_pending_eras, [&](const OwnPendingEra& e) {
    return e.group == group && e.root == root;
  });
  if (own == app.own_pending_eras.end()) return false;
  if (own->whole && own->joiner) serve_joiner_again(app, group, index, std::move(*own->joiner));
  app.own_pending_eras.erase(own);
  return true;
}

// The era in force with lane root `root` gives way: the joiners we served it whole go again.
void forget_served_era(AppState& app, const Id32& group, const types::Key32& root, std::uint64_t index) {
  for (ServedEra& e : app.eras_served_whole) {
    if (e.group == group && e.root == root) serve_joiner_again(app, group, index, std::move(e.answer));
  }
  std::erase_if(app.eras_served_whole, [&](const ServedEra& e) { return e.group == group && e.root == root; });
}

}  // namespace

void drop_own_pending_era(AppState& app, const Id32& group, const types::Key32& root, std::uint64_t index) {
  if (!forget_own_era(app, group, root, index)) return;
  const auto wrap = static_cast<std::uint8_t>(conversation::MoleculeFrameKind::Wrap);
  std::erase_if(app.queued_group_sends, [&](const QueuedGroupSend& s) {
    return s.group_token == group && s.control_kind == wrap && s.message.group && s.message.group->wrap &&
           s.message.group->wrap->era == index;
  });
}

bool replace_era_in_force(AppState& app, const Id32& group, types::PendingEra kept) {
  types::FriendshipChains* chains = chains_of_friendship(app, group);
  if (chains == nullptr || !chains->lane_root || !chains->retired || !chains->retired->history_key) return false;
  if (kept.index != chains->era_index || chains->retired->index + 1 != kept.index) return false;
  const types::RetiredEra prior = *chains->retired;
  const std::uint32_t dropped_tag = *types::era_tag(*chains);
  (void)forget_own_era(app, group, *chains->lane_root, chains->era_index);
  forget_served_era(app, group, *chains->lane_root, chains->era_index);
  // The dropped era's lanes go as a retired era's do.
  types::RetiredEra dropped;
  dropped.root = *chains->lane_root;
  dropped.index = chains->era_index;
  dropped.tag = dropped_tag;
  dropped.history_key = chains->history_key;
  dropped.braid = chains->braid;
  chains->retired = std::move(dropped);
  (void)types::drop_prior_era_lanes(*chains, app.clock());
  // Back in the era both came from, whose lanes stay; then on to the kept one.
  chains->lane_root = prior.root;
  chains->history_key = prior.history_key;
  chains->era_index = prior.index;
  chains->braid = prior.braid;
  chains->pending = std::move(kept);
  const std::size_t rows = chains->pending_rows.size();
  const auto cut = types::rotate_era(*chains, network::process_time_base(), app.clock());
  if (!cut) return false;
  logging::info("MOLECULE: era cut over {} \u2192 {} in {} for the era of that number kept everywhere \u2014 {} "
                "pending(s) re-serve on the kept lane",
                {LogValue::of_text(era_tag_text(dropped_tag)), LogValue::of_text(era_tag_text(cut->current_tag)),
                 hex4(group), LogValue::of_unsigned(rows)});
  // The members on the kept era never read our rows under the dropped one.
  requeue_dropped_records(app, group, cut->dropped);
  save_molecule_state(app, group);
  return true;
}

}  // namespace qorvat::app
