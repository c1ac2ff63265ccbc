// The command bridge's conversation and its Stop.

#include "qorvat/ui/qorvat_app/compose/bridge.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/app/lifecycle/lane_status.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/post_message.hpp"
#include "qorvat/app/network_events/bridge_give_up.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/conversation/bridge_rows.hpp"
#include "qorvat/conversation/row_kinds.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/compose/switching.hpp"
#include "qorvat/ui/qorvat_app/driver/navigation.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {
namespace {

using logging::LogValue;
using text::ui_key;
using text::ui_text;

std::string hex4(std::span<const std::uint8_t, 32> bytes) { return base::to_hex(base::ByteView(bytes).first(4)); }

std::optional<std::size_t> sibling_of_device(const QorvatApp& app, const std::array<std::uint8_t, 32>& device) {
  for (std::size_t i = 0; i < app.contacts.size(); ++i) {
    if (app.contacts[i].sibling && app.contacts[i].pubkey == device) return i;
  }
  return std::nullopt;
}

// Frames of ours still in flight on the friendship would be answered by a
// session that no longer exists: a fresh lane drops them.
void rotate_stale_lane(QorvatApp& app, const types::Contact& contact) {
  if (!contact.friendship_id || !app.presence_seams.rotate_own_lane) return;
  types::FriendshipChains* chains = chains_of_friendship(app, *contact.friendship_id);
  if (chains == nullptr || chains->pending_rows.empty()) return;
  const std::optional<LaneRotation> r = app.presence_seams.rotate_own_lane(app, *chains);
  if (!r) return;
  logging::info(
      "BRIDGE: open with {} stale in-flight frame(s) \u2014 rotated lane {}... to {}... (fresh session discards them "
      "cleanly)",
      {LogValue::of_unsigned(r->dropped), LogValue::of_text(hex4(r->previous)), LogValue::of_text(hex4(r->current))});
}

}  // namespace

void open_bridge_conversation(QorvatApp& app, const std::array<std::uint8_t, 32>& device) {
  const std::optional<std::size_t> contact = sibling_of_device(app, device);
  if (!contact) {
    show_notice(app, ui_text(ui_key<596>()).to_string());
    logging::info("BRIDGE: no sibling contact for that device \u2014 cannot open");
    return;
  }
  // The transcript starts empty on every open.
  if (conversation::Conversation* conv = materialize_conversation(app, *contact)) {
    conv->rows.clear();
    conv->row_digest.reset();
    conv->row_texts.clear();
  }
  rotate_stale_lane(app, app.contacts[*contact]);
  open_conversation(app, *contact);
  ensure_view(app);
  app.screen = Screen::conversation();
  reset_conversation_header(app);
  mark_contact_read(app, *contact);
  app.set_focus(std::nullopt);
  app.needs_redraw = true;
  logging::info("BRIDGE: opened command conversation with sibling {}", {LogValue::of_text(hex4(device))});
}

void bridge_stop_pressed(QorvatApp& app, std::size_t contact) {
  conversation::Conversation* conv = conversation_for_contact(app, contact);
  if (conv == nullptr) return;
  const std::optional<std::int64_t> command = conversation::command_in_flight(*conv);
  if (!command) return;
  const std::uint8_t press =
      app.bridge_stop && app.bridge_stop->command == *command ? std::min<std::uint8_t>(app.bridge_stop->press + 1, 2) : 0;
  app.bridge_stop = InboundFields::BridgeStop{*command, press};
  const std::uint64_t signal = kStopSignals[press];
  logging::info("BRIDGE: Stop pressed \u2014 sending signal {} for the in-flight command",
                {LogValue::of_unsigned(signal)});
  (void)post_message(app, contact, " ", true, conversation::kBridgeSignalRef, *command,
                     SendOptions{.kind = 0, .value = signal});
  if (press < 2) return;
  close_command_output(app, *conv, *command, ui_text(ui_key<599>()).to_string());
  app.bridge_stop.reset();
  app.needs_redraw = true;
  logging::info("BRIDGE: third Stop press \u2014 prompt released locally");
}

}  // namespace qorvat::ui
