/*
 * Starts a light ratchet, the step from a friendship's current era to the next.
 * propose_light_ratchet() runs the gates and picks the role: one side has keys made off the UI
 * thread, the other only sends a Nudge. on_era_material() receives the keys, checks that the
 * chains have not moved meanwhile, and sends the Init. Until the keys are back the Proposal mark
 * blocks a second attempt; afterwards ratchet_in_flight does so until the Resp is handled.
 */
#include <algorithm>
#include <string>
#include <utility>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/ceremony/ceremony_completion.hpp"
#include "qorvat/app/ceremony/clutch_workers.hpp"
#include "qorvat/app/eras/era_jobs.hpp"
#include "qorvat/types/contact_lookup.hpp"
#include "qorvat/app/eras/era_repair.hpp"
#include "qorvat/app/eras/era_rows.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/handlers/chat_arms.hpp"

namespace qorvat::app::era {

namespace {

using logging::LogValue;

// Eight hex digits from the first four bytes, enough to match log lines to each other.
std::string proposal_nonce_hex(const Id32& nonce) { return base::to_hex(base::ByteView(nonce).first(4)); }

// Carries no keys, nonce or era number, only our current tag, which the receiver compares with its
// own. A failed send is logged and not retried here.
void send_nudge(AppState& app, std::size_t contact, const types::FriendshipChains& chains, std::uint32_t tag) {
  conversation::ControlValue nudge{.tag = kEraControlTag, .sub_kind = kEraNudge, .ctl_tag = tag};
  const bool sent = send_chat_message(app, contact, ChatMessage{.timestamp = message_stamp(), .control = nudge});
  logging::info("ERA: {} is the initiating identity \u2014 Nudge {} from era#{} ({})",
                {LogValue::of_text(ceremony_label(app.contacts[contact])), LogValue::of_text(sent ? "sent" : "NOT sent"),
                 LogValue::of_unsigned(chains.era_index), LogValue::of_text(era_tag_text(tag))});
}

}  // namespace

void propose_light_ratchet(AppState& app, std::size_t contact) {
  const ::zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys == nullptr || contact >= app.contacts.size()) return;
  types::Contact& c = app.contacts[contact];
  if (c.sibling) return;
  const std::string label = ceremony_label(c);
  // A contact with no recorded ceremony owner passes, so any of our devices may propose for it;
  // with an owner recorded, only that device goes on.
  if (c.ceremony_owner && *c.ceremony_owner != keys->ed25519_public_key()) {
    logging::info("ERA: {} \u2014 not the ceremony owner ({}); not proposing",
                  {LogValue::of_text(label), LogValue::of_text(base::to_hex(base::ByteView(*c.ceremony_owner).first(4)))});
    return;
  }
  if (!c.era_cap) {
    logging::info("ERA: {} is not era-capable yet \u2014 no light ratchet toward it", {LogValue::of_text(label)});
    return;
  }
  // Covers both halves of a proposal: the mark while keys are being generated, and
  // ratchet_in_flight once the Init is on its way.
  if (c.ratchet_in_flight || era_job_of(app, c.id, EraJobKind::Proposal)) {
    const std::string what = c.ratchet_in_flight ? types::describe(*c.ratchet_in_flight) : "its keys are being made";
    logging::info("ERA: {} ratchet already in flight ({}) \u2014 waiting for the Resp",
                  {LogValue::of_text(label), LogValue::of_text(what)});
    return;
  }
  const std::optional<types::Id32> own = types::party_id(app.identity, false);
  const types::FriendshipChains* chains = c.friendship_id ? chains_of_friendship(app, *c.friendship_id) : nullptr;
  if (!own || chains == nullptr) return;
  const std::optional<std::uint32_t> tag = types::era_tag(*chains);
  if (!tag) return;
  // A pending era already has the next index, so proposing now would name that same index a second
  // time with different keys.
  if (chains->pending) {
    logging::info("ERA: {} already holds era#{} ({}) pending \u2014 the cutover edge finishes it",
                  {LogValue::of_text(label), LogValue::of_unsigned(chains->pending->index),
                   LogValue::of_text(era_tag_text(chains->pending->tag))});
    return;
  }
  // The lower party id initiates; the list is not trusted to be in order.
  if (chains->participants.empty() || *std::ranges::min_element(chains->participants) != *own) {
    // With participants 3 and 7, the side that is 3 proposes and the side that is 7 lands here. An
    // empty list also ends in a Nudge.
    send_nudge(app, contact, *chains, *tag);
    return;
  }
  // Post-quantum key generation leaves the UI thread; the Init goes out when its keys are back.
  if (!app.worker_channels) {
    logging::info("ERA: {} Init could not be sent \u2014 ephemerals dropped; the next edge retries", {LogValue::of_text(label)});
    return;
  }
  mark_era_job(app, c.id, EraJobKind::Proposal);
  // The keys are tied to this index and prior tag. From era#4 they are made for era#5, and
  // on_era_material() refuses them if the chains are no longer on era#4.
  post_era_ephemerals(app, c.id, chains->era_index + 1, *tag);
}

void on_era_material(AppState& app, const Key32& contact_id, types::EraEphemeral ephemeral) {
  const std::optional<std::size_t> at = types::contact_index_by_id(app.contacts, contact_id);
  // The mark is taken first, so it is cleared even when the contact has been removed in the
  // meantime.
  if (!take_era_job(app, contact_id, EraJobKind::Proposal) || !at) return;
  types::Contact& c = app.contacts[*at];
  const std::string label = ceremony_label(c);
  types::FriendshipChains* chains = c.friendship_id ? chains_of_friendship(app, *c.friendship_id) : nullptr;
  const std::optional<std::uint32_t> tag = chains ? types::era_tag(*chains) : std::nullopt;
  // Repeats the gates that may have changed while the worker ran. An Init built on an outdated
  // prior tag or index would be dropped by the peer's own checks.
  if (c.sibling || c.ratchet_in_flight || !tag || *tag != ephemeral.prior || chains->era_index + 1 != ephemeral.era ||
      chains->pending) {
    logging::info("ERA: {} the era moved while the Init's keys were made \u2014 ephemerals dropped; the next edge "
                  "retries",
                  {LogValue::of_text(label)});
    return;
  }
  // Cloned because the ephemeral, private part included, moves into the contact below, while the
  // public keys are still needed for the message and the byte count.
  const types::EraKeyMaterial keys = ephemeral.public_keys.clone();
  const std::size_t key_bytes = keys.mlkem.size() + keys.x25519.size() + keys.hqc.size();
  const conversation::ControlValue init{.tag = kEraControlTag,
                                        .sub_kind = kEraInit,
                                        .nonce = ephemeral.nonce,
                                        .num = ephemeral.era,
                                        .ctl_tag = *tag,
                                        .set = ephemeral.set};
  const std::uint64_t from = chains->era_index;
  // Stored before the send, since on_resp() drops a Resp that finds no ratchet here. A failed send
  // takes it out again, which leaves the way open for a new proposal.
  c.ratchet_in_flight = std::move(ephemeral);
  const bool sent = send_chat_message(app, *at, ChatMessage{.timestamp = message_stamp(),
                                                            .era_keys = package_keys(keys),
                                                            .control = init});
  // Looked up again instead of reusing c, which would dangle if the send had caused the contact
  // list to reallocate.
  types::Contact& after = app.contacts[*at];
  if (!sent) {
    after.ratchet_in_flight.reset();
    logging::info("ERA: {} Init could not be sent \u2014 ephemerals dropped; the next edge retries", {LogValue::of_text(label)});
    return;
  }
  logging::info("ERA: {} era#{} \u2192 era#{} Init sent on {} (nonce {}\u2026, {} B of public keys) \u2014 chatting on "
                "the current era until the Resp lands",
                {LogValue::of_text(label), LogValue::of_unsigned(from), LogValue::of_unsigned(from + 1),
                 LogValue::of_text(era_tag_text(*tag)), LogValue::of_text(proposal_nonce_hex(init.nonce)),
                 LogValue::of_unsigned(key_bytes)});
}

}  // namespace qorvat::app::era
