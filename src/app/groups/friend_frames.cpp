/*
 * Carries group frames over a one-to-one friendship and keeps those that could not go out.
 * send_molecule_frame parks a refused frame in app.held_molecule_frames, and
 * resend_held_molecule_frames later walks that list and tries again. A wrap comes the longer way:
 * send_molecule_wrap seals a plaintext for one device, send_sealed_wrap stamps it, wrap_frame
 * builds the message, and it then joins the same send-or-hold path. Held frames name their contact
 * by id, since an index may no longer fit when the retry comes.
 */
#include "qorvat/app/groups/friend_frames.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "primitives/random.hpp"
#include "qorvat/groups/record_messages.hpp"
#include "qorvat/types/contact_lookup.hpp"
#include "qorvat/app/eras/era_rows.hpp"
#include "qorvat/app/messaging/post_message.hpp"
#include "qorvat/app/messaging/send_gate.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;

LogValue frame_hex(const groups::Id32& id) { return LogValue::of_text(base::to_hex(base::ByteView(id).first(4))); }

// New frames go to the back, so the first match for a contact is its oldest. The limit counts per
// contact: a friend out of reach for long does not push out frames held for another.
void hold_frame(AppState& app, const types::Id32& contact_id, ChatMessage message) {
  auto& held = app.held_molecule_frames;
  const auto of_contact = [&](const HeldFriendFrame& f) { return f.contact_id == contact_id; };
  // Checked before the push and with >=, so a contact already at the limit loses one frame, gains
  // one and stays at the limit.
  if (static_cast<std::size_t>(std::ranges::count_if(held, of_contact)) >= kHeldFramesPerContact) {
    held.erase(std::ranges::find_if(held, of_contact));
    logging::info("MOLECULE: {} held frames for {} \u2014 the oldest dropped",
                  {LogValue::of_unsigned(kHeldFramesPerContact), frame_hex(contact_id)});
  }
  held.push_back(HeldFriendFrame{contact_id, std::move(message)});
}

}  // namespace

// True means the chat layer took the frame now. False covers two cases: the frame is held for a
// later try, or the index is out of range and nothing is held.
bool send_molecule_frame(AppState& app, std::size_t contact, ChatMessage message) {
  if (contact >= app.contacts.size()) return false;
  // Passed without a move, as hold_frame needs the whole message when the send fails.
  if (send_chat_message(app, contact, message)) return true;
  hold_frame(app, app.contacts[contact].id, std::move(message));
  return false;
}

bool resend_held_molecule_frames(AppState& app) {
  if (app.held_molecule_frames.empty()) return false;
  // The list is taken out first, because frames that still cannot go are pushed back onto it while
  // the loop runs. They keep their order among themselves.
  std::vector<HeldFriendFrame> taken = std::move(app.held_molecule_frames);
  app.held_molecule_frames.clear();
  std::size_t sent = 0, gone = 0;
  for (HeldFriendFrame& f : taken) {
    const std::optional<std::size_t> contact = types::contact_index_by_id(app.contacts, f.contact_id);
    if (!contact) {
      ++gone;
      continue;
    }
    // Tried only where the friendship can carry it: the gate would log its refusal each pass.
    if (!send_refusal(app, *contact) && send_chat_message(app, *contact, f.message)) {
      ++sent;
      continue;
    }
    app.held_molecule_frames.push_back(std::move(f));
  }
  if (gone > 0) logging::info("MOLECULE: {} held frame(s) dropped \u2014 contact gone", {LogValue::of_unsigned(gone)});
  if (sent > 0) logging::info("MOLECULE: {} held frame(s) sent over the friendship", {LogValue::of_unsigned(sent)});
  return sent > 0;
}

ChatMessage wrap_frame(const groups::Id32& sender, const groups::BundleRecord& bundle, std::uint64_t era,
                       const groups::Id32& lineage, const groups::Id32& salt, groups::MoleculeWrap wrap,
                       std::int64_t time, std::optional<base::Bytes> records) {
  ChatMessage m;
  m.timestamp = time;
  m.era_keys = era::package_keys(wrap.kem);
  conversation::GroupBlock block;
  block.sender = sender;
  // The digest names the public keys that were sealed to, and the receiver looks for it among the
  // bundle ids of its kem_sets. The recipient lets its other devices pass the frame over.
  block.wrap = conversation::GroupWrap{.recipient = bundle.b_device,
                                       .bundle = groups::molecule_bundle_digest(types::EraKeyMaterial{
                                           bundle.b_mlkem, bundle.b_x, bundle.b_hqc}),
                                       .era = era,
                                       .lineage = lineage,
                                       .nonce = salt,
                                       .wrapped = std::move(wrap.sealed)};
  block.records = std::move(records);
  m.group = std::move(block);
  m.control = conversation::molecule_frame_control(conversation::MoleculeFrameKind::Wrap);
  return m;
}

void send_sealed_wrap(AppState& app, std::size_t contact, const groups::Id32& sender,
                      const groups::BundleRecord& bundle, std::uint64_t era, const groups::Id32& lineage,
                      const groups::Id32& salt, groups::MoleculeWrap wrap, std::optional<base::Bytes> records) {
  // Stamped as every frame of the friendship is, after the last one we sent:
  // a frame older than the last on our lane is taken for a repeat.
  ChatMessage frame = wrap_frame(sender, bundle, era, lineage, salt, std::move(wrap), post_stamp(app), std::move(records));
  const bool sent = send_molecule_frame(app, contact, std::move(frame));
  logging::info("MOLECULE: wrap (era {}) for device {} {} over the friendship",
                {LogValue::of_unsigned(era), frame_hex(bundle.b_device),
                 LogValue::of_text(sent ? "sent" : "NOT sent \u2014 the next edge retries")});
}

void send_molecule_wrap(AppState& app, std::size_t contact, const groups::Id32& sender,
                        const groups::BundleRecord& bundle, std::uint64_t era, const groups::Id32& lineage,
                        base::ByteView plaintext, std::optional<base::Bytes> records) {
  groups::Id32 salt{};
  // The salt that enters the seal also travels in the frame as its nonce, so both ends work with
  // the same value.
  primitives::random_bytes(salt);
  std::optional<groups::MoleculeWrap> wrap =
      groups::seal_molecule_wrap(groups::bundle_public_keys(bundle), bundle.b_set, bundle.b_device, era, salt, plaintext);
  // A failed seal leaves no frame to hold, so unlike a failed send it is not tried again from
  // here.
  if (!wrap) {
    logging::info("MOLECULE: wrap to {} failed to seal", {frame_hex(bundle.b_device)});
    return;
  }
  send_sealed_wrap(app, contact, sender, bundle, era, lineage, salt, std::move(*wrap), std::move(records));
}

}  // namespace qorvat::app
