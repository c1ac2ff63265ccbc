// Applying an accepted chat frame: the row it becomes or the control action it
// carries, unread counting and the notification target, and the
// acknowledgement that rides the durable chains write.

#include <algorithm>
#include <string>
#include <utility>

#include "logging/log.hpp"
#include "qorvat/conversation/links.hpp"
#include "qorvat/conversation/row_merge.hpp"
#include "qorvat/conversation/row_kinds.hpp"
#include "qorvat/platform/notification.hpp"
#include "qorvat/platform/presence.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/inbound_outcome.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {
namespace {

using conversation::MessageRow;
using logging::LogValue;

constexpr std::uint8_t kProbeTag = 0;
constexpr std::uint8_t kDeleteTag = 1;
constexpr std::uint8_t kCallTag = 2;
constexpr std::uint8_t kEraTag = 3;
constexpr std::uint8_t kGroupTag = 4;
using conversation::kBridgeCommandRef;
using conversation::kBridgeOutputRef;
using conversation::kPigeonRef;
constexpr std::size_t kPreviewCap = 1'730;
constexpr auto kSeenWindow = std::chrono::seconds(120);

bool quiet_ref(std::uint8_t ref) { return ref == 2 || ref == 3; }

// The text a device that hides a control kind in its text begins with.
bool pre_flag_day(std::string_view text) {
  return text.size() >= 9 && static_cast<std::uint8_t>(text[0]) == 0x01 && static_cast<std::uint8_t>(text[1]) == 0x02 &&
         text.substr(2, 7) == "qorvat-";
}

void hear(types::Contact& c) {
  c.weave_probe.heard = true;
  c.weave_probe.heard_ceremony = c.round.ceremony_id;
}

MessageRow control_row(const std::string& text, std::int64_t stamp, const conversation::ControlValue& control) {
  MessageRow row;
  row.content = text;
  row.timestamp = stamp;
  row.control = control;
  return row;
}

// Whether the user is looking at this conversation now.
bool seen_now(AppState& app, const conversation::Conversation& conversation) {
  const ScreenTag tag = app.screen.tag;
  if (tag != ScreenTag::conversation && tag != ScreenTag::contact_panel && tag != ScreenTag::molecule_panel) {
    return false;
  }
  if (app.open_conversation != conversation.token) return false;
  if (!platform::window_visible.load() || !platform::window_focused.load()) return false;
  if (!app.last_activity || app.clock().monotonic_now() - *app.last_activity > kSeenWindow) return false;
  return app.services->holds_ball();
}

bool muted_group(const AppState& app, const InboundOutcome& out) {
  if (!out.group) return false;
  for (const auto& [id, local] : app.molecule_locals) {
    if (id == out.friendship_id) return local.muted;
  }
  return false;
}

MessageRow text_row(const InboundOutcome& out, std::int64_t stamp) {
  const conversation::ParsedPackage& p = *out.package;
  MessageRow row;
  row.content = out.row_text;
  row.timestamp = stamp;
  row.ack_hash = out.plaintext_hash;  // a duplicate of this frame is acknowledged with it again
  row.marks = p.marks;
  row.links = conversation::collect_links(row.content, row.marks);
  if (p.ref_kind >= 1 && p.ref_kind <= 10) {
    row.ref_kind = p.ref_kind;
    row.ref_ts = p.ref_ts;
  }
  row.file = p.file;
  if (p.attachment) {
    conversation::RowAttachment a = *p.attachment;
    if (a.attach_kind >= 10) a.attach_kind = 0;
    if (!a.attach_w || !a.attach_h || *a.attach_w == 0 || *a.attach_h == 0) {
      a.attach_w.reset();
      a.attach_h.reset();
    }
    row.attachment = a;
    if (p.attach_pv.size() <= kPreviewCap) row.attach_pv = p.attach_pv;
  }
  if (out.group && p.group) row.author = p.group->sender;
  return row;
}

// Bridge output from a sibling that continues a row already held; false when
// no such row exists.
bool extend_bridge_row(AppState& app, conversation::Conversation& conversation, const MessageRow& row,
                       const std::optional<conversation::ShellBlock>& shell, std::int64_t reft) {
  auto& rows = conversation.rows;
  const auto held = std::find_if(rows.begin(), rows.end(), [reft](const MessageRow& r) {
    return !r.is_outgoing && r.ref_kind == kBridgeOutputRef && r.ref_ts == reft;
  });
  if (held == rows.end()) return false;
  const std::optional<std::uint64_t> seq = shell ? shell->seq : std::nullopt;
  const bool apply = seq ? *seq > held->stream_seq : !held->stream_end.has_value();
  if (apply) {
    if (shell && shell->delta) {
      append_bridge_output(held->content, row.content);
    } else {
      held->content = row.content;
    }
    if (seq) held->stream_seq = *seq;
  }
  if (!held->stream_end && shell && shell->exit) conversation::set_exit_status(*held, *shell->exit);
  conversation.row_digest.reset();
  conversation.row_texts.clear();
  (void)app;
  return true;
}

void apply_text(AppState& app, const DecryptedChatFrame& frame, InboundOutcome& out) {
  // A group member known only by its fleet has no contact to mark.
  types::Contact* contact = out.contact ? &app.contacts[*out.contact] : nullptr;
  conversation::Conversation& conv = app.conversations[*out.conversation];
  if (contact != nullptr) {
    hear(*contact);
    if (!contact->chain_woven && contact->clutch_state == types::ClutchState::Complete) {
      contact->weave_probe.receive_proven = true;
    }
  }
  const bool sibling = contact != nullptr && contact->sibling;
  MessageRow row = text_row(out, frame.orven_time);
  const bool seen = seen_now(app, conv);
  const bool quiet = seen || quiet_ref(row.ref_kind);
  const bool muted = muted_group(app, out);
  const bool withheld = focus_held_by_live_sibling(app, conv.token) || quiet_ref(row.ref_kind) || sibling || muted;
  row.notified = seen || !withheld;
  if (!quiet) drop_stale_focus(app, conv.token);
  const bool held = find_row_with_text(conv.rows, frame.orven_time, row.content) != nullptr;

  const std::optional<conversation::ShellBlock>& shell = out.package->shell;
  bool extended = false;
  if (row.ref_kind == kBridgeOutputRef && sibling) {
    if (shell && (shell->host || shell->cwd) && contact->pubkey) {
      app.bridge_host = shell->host;
      app.bridge_cwd = shell->cwd;
      app.bridge_peer = *contact->pubkey;
    }
    extended = extend_bridge_row(app, conv, row, shell, out.package->ref_ts);
    if (!extended) {
      row.stream_seq = shell && shell->seq ? *shell->seq : 0;
      if (shell && shell->exit) conversation::set_exit_status(row, *shell->exit);
    }
    if (shell && shell->exit && app.bridge_command_in_flight == out.package->ref_ts) {
      app.bridge_command_in_flight.reset();
    }
  }
  if (!extended) {
    conversation::merge_message_row(conv, row);
    if (!quiet_ref(row.ref_kind) && !held) conv.scroll_offset = 0;
  }
  app.needs_redraw = true;
  out.progress = true;
  if (!sibling && !held && !quiet && !muted) {
    conv.unread += 1;
    out.unread_changed = true;
  }
  if (sibling) {
    if (row.ref_kind == kPigeonRef && shell && shell->pigeon) out.pigeon = shell->pigeon;
    if (row.ref_kind == kBridgeCommandRef) out.bridge_command = true;
  }
  if (!held && !seen && !withheld) platform::desktop_notify_set_target(out.msg_hp, app.services->holds_ball());
  out.announce = std::move(row);
}

void apply_delete(AppState& app, const DecryptedChatFrame& frame, InboundOutcome& out,
                  const conversation::ControlValue& control) {
  conversation::Conversation& conv = app.conversations[*out.conversation];
  const std::int64_t target = static_cast<std::int64_t>(control.ts);
  // In a group only the author may delete a row: another member's marker
  // must not tombstone it.
  const auto found = std::find_if(conv.rows.begin(), conv.rows.end(), [&](const MessageRow& r) {
    return !r.is_outgoing && r.wave_out == 0 && !r.control && r.timestamp == target &&
           (!out.group || r.author == out.sender.party);
  });
  if (found != conv.rows.end() && !found->deleted) {
    found->deleted = true;
    conv.row_digest.reset();
    if (found->file) post_blob_discard(app, {found->file->file_hash});
    logging::info("CHAT: friend deleted a message (ts {}) \u2014 tombstone applied + gossiped",
                  {LogValue::of_signed(target)});
    out.announce = found->clone();
  } else {
    logging::info(
        "CHAT: friend delete marker for ts {} \u2014 no matching live row (already tombstoned or never held)",
        {LogValue::of_signed(target)});
  }
  conversation::merge_message_row(app.conversations[*out.conversation],
                                  control_row(out.row_text, frame.orven_time, control));
  app.needs_redraw = true;
}

void apply_control(AppState& app, const DecryptedChatFrame& frame, InboundOutcome& out,
                   const conversation::ControlValue& control) {
  conversation::Conversation& conv = app.conversations[*out.conversation];
  switch (control.tag) {
    case kProbeTag:
      if (out.contact) hear(app.contacts[*out.contact]);
      conversation::merge_message_row(conv, control_row(out.row_text, frame.orven_time, control));
      logging::info("CHAIN-PROBE: received peer's chain-weave probe \u2014 RX chain proven");
      out.probe = true;
      break;
    case kDeleteTag:
      apply_delete(app, frame, out, control);
      break;
    case kCallTag: {
      MessageRow row = control_row(out.row_text, frame.orven_time, control);
      conversation::merge_message_row(conv, row);
      out.announce = std::move(row);
      out.call_signal = control;
      break;
    }
    case kEraTag:
      conversation::merge_message_row(conv, control_row(out.row_text, frame.orven_time, control));
      out.era_row = control;
      break;
    case kGroupTag:
      conversation::merge_message_row(conv, control_row(out.row_text, frame.orven_time, control));
      if (out.package->group) {
        out.group_control = control;
        out.group_row_time = frame.orven_time;
      }
      break;
    default:
      break;
  }
}

network::status::AckSendRequest ack_request(const AppState& app, const DecryptedChatFrame& frame,
                                            const InboundOutcome& out) {
  network::status::AckSendRequest ack = ack_toward(app, out.sender, frame.signer, frame.frame_key);
  ack.tok = frame.token;
  ack.orven_time = static_cast<std::uint64_t>(frame.orven_time);
  ack.hash = out.plaintext_hash;
  return ack;
}

}  // namespace

bool focus_held_by_live_sibling(AppState& app, const types::Id32& token) {
  const std::optional<HeldFocusClaim>& held = app.held_focus_claim;
  if (!held || held->token != token) return false;
  const zemk::DeviceSigner* keys = app.services->device_keys();
  if (keys != nullptr && held->clearer == keys->ed25519_public_key()) return false;
  return std::ranges::any_of(app.contacts, [&](const types::Contact& c) {
    return c.sibling && !c.locked_out && c.online && contact_holds_device(c, held->clearer);
  });
}

void apply_chat_frame(AppState& app, const DecryptedChatFrame& frame, InboundOutcome& out) {
  out.ack = ack_request(app, frame, out);
  if (out.redelivery) {
    logging::info(
        "CHAT: duplicate stamp at orven_time {} linked the head \u2014 followed the re-encrypt (head now {}...), "
        "re-ACKing; content already held",
        {LogValue::of_signed(frame.orven_time), hex8(out.msg_hp)});
    return;
  }
  if (const auto& control = out.package->control) {
    apply_control(app, frame, out, *control);
  } else if (pre_flag_day(out.row_text)) {
    logging::info(
        "CHAT: pre-flag-day row from {} (kind hidden in its text) \u2014 ACKed, not shown; that device needs this build",
        {hex4(out.sender.party)});
  } else {
    apply_text(app, frame, out);
  }
  logging::info("CHAT: ACK to {} (orven_time {}, hash {}...) queued behind the durable chains write",
                {hex4(out.sender.party), LogValue::of_signed(frame.orven_time),
                 hex8(out.plaintext_hash)});
  if (out.call_signal) {
    if (app.inbound.handle_wave_signal && out.contact) {
      app.inbound.handle_wave_signal(app, *out.contact, *out.call_signal,
                                     WaveSignalSource{out.head_before, frame.orven_time, false, false});
    } else {
      logging::log_record(logging::Level::debug, "CALL: signal kept for the call code (none here yet)");
    }
  }
}

}  // namespace qorvat::app
