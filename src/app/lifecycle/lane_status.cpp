#include "qorvat/app/lifecycle/lane_status.hpp"

#include <algorithm>
#include <string>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "primitives/random.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/types/lanes.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/round_store.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {

bool we_initiate(AppState& app, std::size_t contact) {
  const types::Contact& c = app.contacts[contact];
  if (c.sibling) {
    const zemk::DeviceSigner* keys = app.services->device_keys();
    return c.pubkey && keys != nullptr && keys->ed25519_public_key() < *c.pubkey;
  }
  auto own = types::party_id(app.identity, false);
  return own && *own < c.identity_key;
}

void log_lane_status(AppState& app, std::size_t contact, std::string_view reason) {
  if (contact >= app.contacts.size()) return;
  const std::string_view role = we_initiate(app, contact) ? "re-clutch (we initiate)" : "awaiting their offer (they initiate)";
  logging::log_record(logging::Level::info, "LANE: {} \u2014 {} ({})",
                      {logging::LogValue::of_text(base::to_hex(base::ByteView(app.contacts[contact].identity_hash).first(4))),
                       logging::LogValue::of_text(std::string(role)), logging::LogValue::of_text(std::string(reason))});
}

void annotate_lane_status(AppState& app, std::string_view label) {
  const std::string reason = "keyed but holds no chains \u2014 " + std::string(label);
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    const types::Contact& c = app.contacts[i];
    if (c.clutch_state != types::ClutchState::Complete || !c.friendship_id) continue;
    auto own = types::party_id(app.identity, c.sibling);
    if (!own || types::remote_participant_count(c, *own) == 0) continue;
    const bool held = std::any_of(app.friendships.begin(), app.friendships.end(),
                                  [&](const auto& entry) { return entry.first == *c.friendship_id; });
    if (!held) log_lane_status(app, i, reason);
  }
}

void begin_reclutch(AppState& app, std::size_t contact, std::string_view reason) {
  if (contact >= app.contacts.size()) return;
  const bool ours = we_initiate(app, contact);
  log_lane_status(app, contact, reason);
  types::Contact& c = app.contacts[contact];
  reset_round(app, c);
  c.clutch_state = ours ? types::ClutchState::Pending : types::ClutchState::Complete;
  c.chain_woven = false;
  c.friendship_id.reset();
  c.weave_probe = types::WeaveProbe{};
  (void)app::era::save_contact_now(app, c);
}

std::optional<LaneRotation> rotate_own_lane(types::FriendshipChains& chains, base::Clock& clock) {
  if (!chains.lane_root || !chains.our_label) return std::nullopt;
  LaneRotation r;
  r.previous = *chains.our_label;
  r.dropped = chains.pending_rows.size();
  chains.pending_rows.clear();
  chains.our_label.reset();
  primitives::random_bytes(r.current);
  (void)types::open_lane(chains, r.current, types::kCurrentEra);
  chains.our_label = r.current;
  chains.last_sent_hash.reset();
  types::mark_changed(chains, clock);
  if (const std::size_t pruned = types::drop_dataless_lanes(chains, clock); pruned > 0) {
    logging::log_record(logging::Level::info,
                        "LANE: pruned {} retired receipt-less lane(s) at rotation (re-derivable from the root on demand)",
                        {logging::LogValue::of_unsigned(pruned)});
  }
  return r;
}

}  // namespace qorvat::app
