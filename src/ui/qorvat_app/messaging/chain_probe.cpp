/*
 * Sends one hidden control message to a contact whose clutch is complete, and remembers in
 * `probe_sent` that it went out. The probe waits while too many rows are pending on the
 * friendship's chains, and is not sent when the contact has no remote participant. A call that
 * stops early changes nothing, so a later call can try again.
 */
#include "qorvat/ui/qorvat_app/messaging/chain_probe.hpp"

#include "logging/log.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/messaging/lookups.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {
namespace {

// A full in-flight window holds the probe back.
constexpr std::size_t kProbeWindow = 4;

}  // namespace

ChatMessage chain_probe_message(std::int64_t stamp) {
  return ChatMessage{.timestamp = stamp, .control = conversation::ControlValue{.tag = 0}};
}

void send_chain_probe(QorvatApp& app, std::size_t contact) {
  if (contact >= app.contacts.size()) return;
  const types::Contact& c = app.contacts[contact];
  if (c.clutch_state != types::ClutchState::Complete || !c.friendship_id || c.probe_sent) return;
  const types::FriendshipChains* chains = chains_of_friendship(app, *c.friendship_id);
  // Four pending rows already hold the probe back, three do not. Having no chains at all does not
  // stop it here.
  if (chains != nullptr && chains->pending_rows.size() >= kProbeWindow) return;
  const std::optional<types::Id32> own = types::party_id(app.identity, c.sibling);
  if (!own || types::remote_participant_count(c, *own) == 0) return;
  logging::info("CHAIN-PROBE: sending hidden chain-weave probe");
  const std::int64_t stamp = message_stamp();
  // The index is checked again because the send gets the whole app and may change the contact
  // list; for the same reason `c` is not used past this point. A failed send leaves the flag
  // clear.
  if (send_chat_message(app, contact, chain_probe_message(stamp)) && contact < app.contacts.size()) {
    app.contacts[contact].probe_sent = true;
  }
}

}  // namespace qorvat::ui
