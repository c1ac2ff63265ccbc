/*
 * Logs, for contacts whose keys are agreed but whose friendship is not held, which side is to
 * start the key exchange again. The side is found by comparing identities, so each device can work
 * it out alone. The walk over the contacts filters them and passes each remaining index to the
 * logger.
 */
#include "qorvat/ui/qorvat_app/lane_status.hpp"

#include <algorithm>
#include <string>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {

bool we_initiate(QorvatApp& app, std::size_t contact) {
  const types::Contact& c = app.contacts[contact];
  if (c.sibling) {
    const zemk::DeviceSigner* keys = app.services->device_keys();
    // Strictly less means that of two devices comparing the same two keys only one finds itself
    // the initiator; equal keys give neither. A missing key counts as not initiating.
    return c.pubkey && keys != nullptr && keys->ed25519_public_key() < *c.pubkey;
  }
  auto own = types::party_id(app.identity, false);
  return own && *own < c.identity_key;
}

void log_lane_status(QorvatApp& app, std::size_t contact, std::string_view reason) {
  // The index is checked here because we_initiate uses it unchecked.
  if (contact >= app.contacts.size()) return;
  const std::string_view role = we_initiate(app, contact) ? "re-clutch (we initiate)" : "awaiting their offer (they initiate)";
  logging::log_record(logging::Level::info, "LANE: {} \u2014 {} ({})",
                      {logging::LogValue::of_text(base::to_hex(base::ByteView(app.contacts[contact].identity_hash).first(4))),
                       logging::LogValue::of_text(std::string(role)), logging::LogValue::of_text(std::string(reason))});
}

void annotate_lane_status(QorvatApp& app, std::string_view label) {
  const std::string reason = "keyed but holds no chains \u2014 " + std::string(label);
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    const types::Contact& c = app.contacts[i];
    if (c.clutch_state != types::ClutchState::Complete || !c.friendship_id) continue;
    auto own = types::party_id(app.identity, c.sibling);
    // Contacts with no participant besides ourselves have no other side to wait for.
    if (!own || types::remote_participant_count(c, *own) == 0) continue;
    const bool held = std::any_of(app.friendships.begin(), app.friendships.end(),
                                  [&](const auto& entry) { return entry.first == *c.friendship_id; });
    if (!held) log_lane_status(app, i, reason);
  }
}

}  // namespace qorvat::ui
