// The Conversation screen's blocks, in the dispatcher's order: copy chip,
// quick reactions, row action chips, viewer buttons, link sheet, rows, dozenal
// keys, row filter.

#include "qorvat/ui/qorvat_app/driver/conversation_actions.hpp"

#include <algorithm>

#include "logging/log.hpp"
#include "qorvat/storage/blob_census.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/driver/attachment_save.hpp"
#include "qorvat/ui/qorvat_app/driver/clipboard.hpp"
#include "qorvat/ui/qorvat_app/driver/hit_blocks.hpp"
#include "qorvat/ui/qorvat_app/driver/reaction_memory.hpp"
#include "qorvat/ui/qorvat_app/driver/row_lookups.hpp"
#include "qorvat/ui/qorvat_app/driver/row_marks.hpp"
#include "qorvat/ui/qorvat_app/input/ansi_text.hpp"
#include "qorvat/ui/qorvat_app/input/answers.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/state/notice.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/settings/page_actions.hpp"
#include "qorvat/ui/qorvat_app/tick_steps.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using logging::LogValue;

// Chips 0 to 8 pick from quick_reactions; index 9, the last of the ten, hands over to the compose
// box instead.
constexpr std::size_t kQuickReactionChips = 9;
constexpr std::size_t kReactionChips = 10;
constexpr std::size_t kRowActionChips = 16;
constexpr std::size_t kViewerButtons = 8;
constexpr std::size_t kLinkButtons = 3;
constexpr std::size_t kDozenalKeys = 12;
constexpr char32_t kDozenalZero = 0x10;
// The filter steps 0, 1, 2 and back to 0 with each press on its button.
constexpr std::uint8_t kFilterStates = 3;

// Returns true so that a press handler can redraw and claim the press in one return statement.
bool conv_redrawn(AppState& app, host::HostCtx& ctx) {
  app.needs_redraw = true;
  ask_redraw(ctx);
  return true;
}

void focus_compose(QorvatApp& app) {
  if (app.compose_box) app.set_focus(app.compose_box->hit_id());
}

// The flash is set only when the clipboard took the text, so a failed copy shows no success. The
// next tap on a row body clears it.
void press_copy(QorvatApp& app, host::HostCtx& ctx) {
  const std::optional<ActiveRow> active = current_active_row(app);
  if (!active) return;
  const std::optional<std::string> text = row_text(active->conversation->rows, active->key.time, active->key.mine);
  if (copy_to_clipboard(ctx, text.value_or(std::string()))) app.conversation_screen.copied_flash = true;
}

// Chip 9 points the compose box at the active row; a lower chip posts its reaction at once. A chip
// past the end of quick_reactions does nothing and leaves the row marked, while the other paths
// clear the mark.
void press_reaction(QorvatApp& app, std::size_t chip) {
  const std::optional<ActiveRow> active = current_active_row(app);
  if (!active) return;
  ConversationScreen& v = app.conversation_screen;
  const auto time = static_cast<std::uint64_t>(active->key.time);
  if (chip == kQuickReactionChips) {
    // A message being composed reacts, replies or edits, so setting react_to clears the other two.
    // The box is emptied as well, or a half-written draft would go out as the reaction.
    app.compose_refs.react_to = time;
    app.compose_refs.reply_to.reset();
    app.compose_refs.edit_of.reset();
    if (app.compose_box) {
      app.compose_box->clear();
      focus_compose(app);
    }
    v.marked_row.reset();
    return;
  }
  if (chip >= v.quick_reactions.size()) return;
  const std::string text = v.quick_reactions[chip];
  const std::optional<std::string> mine = own_reaction(active->conversation->rows, active->key.time);
  // Pressing the reaction this side already gave takes the first branch, which is not remembered.
  // A different one is remembered only once post_message reports success.
  if (mine == text) {
    (void)post_message(app, active->contact, "", false, kReactionRow, active->key.time);
  } else if (post_message(app, active->contact, text, false, kReactionRow, active->key.time)) {
    remember_reaction(app, text);
  }
  v.marked_row.reset();
}

// Buttons other than 0 and 2 do nothing here, yet the caller still claims the press and redraws.
void press_viewer_button(QorvatApp& app, std::size_t button) {
  if (button == 0) (void)close_viewers(app);
  if (button == 2) save_viewed_attachment(app);
}

// The caller must have checked that pending_link is set, because it is dereferenced straight away.
// The link is taken out before the button is looked at, so any of the three closes the sheet;
// button 2 does nothing more. The log gets the length of the link, not its text.
void press_link_button(QorvatApp& app, std::size_t button, host::HostCtx& ctx) {
  const std::string url = std::move(*app.conversation_screen.pending_link);
  app.conversation_screen.pending_link.reset();
  if (button == 0) {
    logging::info("CHAT: link consent \u2192 open ({} bytes)", {LogValue::of_unsigned(url.size())});
    open_link(app, ctx, url);
  } else if (button == 1) {
    const bool copied = copy_to_clipboard(ctx, url);
    logging::info("CHAT: link consent \u2192 copy ({})", {LogValue::of_text(copied ? "ok" : "failed")});
  }
}

// The row body's tap: the marks move, a call whose recording played stops.
void tap_row_body(QorvatApp& app, const conversation::Conversation& c, const RowRef& tapped) {
  ConversationScreen& v = app.conversation_screen;
  const std::optional<std::size_t> newest = newest_shown_row(c.rows, v.row_filter, v.seams.is_bond_offer);
  // tap_row works on a copy of the two marks, which are written back below; the row it returns is
  // the one whose playback may have to stop.
  RowMarks marks{v.marked_row, v.dismissed_row};
  const std::optional<RowRef> newest_ref = newest ? std::optional<RowRef>(row_ref(c, *newest)) : std::nullopt;
  const std::optional<RowRef> unmarked = tap_row(marks, tapped, newest_ref);
  v.marked_row = marks.marked;
  v.dismissed_row = marks.dismissed;
  v.copied_flash = false;
  if (!unmarked || !app.playing_recording) return;
  const std::optional<std::size_t> at = find_row(c.rows, unmarked->time, unmarked->mine);
  if (!at || !is_call_row(c.rows[*at])) return;
  const std::optional<std::size_t> recording = recording_row_of(c.rows, unmarked->time, v.seams.blob_state);
  // Playback stops only if the recording found for this call is the one playing, compared by file
  // hash. Unmarking one call therefore leaves another call's recording running.
  if (recording && c.rows[*recording].file && c.rows[*recording].file->file_hash == *app.playing_recording) {
    run_seam(app, app.dispatch_seams.stop_recording_playback);
    app.playing_recording.reset();
  }
}

// Scrolls so the row quoted by row `index` sits in the middle of the list.
void jump_to_quote(QorvatApp& app, const conversation::Conversation& c, std::size_t index) {
  ConversationScreen& v = app.conversation_screen;
  const std::vector<std::size_t> visible = visible_row_indices(c.rows, v.row_filter, v.seams.is_bond_offer);
  // row_heights is indexed by position among the visible rows. A different count means the heights
  // belong to another set of rows, so the jump is dropped rather than worked out from the wrong
  // ones.
  if (visible.size() != v.row_heights.size()) return;
  const std::int64_t quoted = c.rows[index].ref_ts;
  const auto at = std::ranges::find_if(visible, [&](std::size_t i) { return c.rows[i].timestamp == quoted; });
  // The quoted row may be gone or hidden by the row filter; the list then stays where it is.
  if (at == visible.end()) return;
  const auto p = static_cast<std::size_t>(at - visible.begin());
  // Scroll is measured up from the bottom of the list, so the rows after the quoted one are
  // summed. With heights 40, 60, 50, 30, the second row quoted and a list 100 high, below is 80
  // and the offset is 80 + 30 - 50 = 60. The clamp keeps the result between 0 and
  // conversation_scroll_max, so a quote near either end is not centred.
  float below = 0;
  for (std::size_t i = p + 1; i < visible.size(); ++i) below += v.row_heights[i];
  const float offset = below + 0.5f * v.row_heights[p] - 0.5f * v.visible_list_height;
  if (ConversationView* view = open_view(app)) view->scroll = std::min(app.conversation_scroll_max, std::max(0.0f, offset));
  app.needs_redraw = true;
}

// A press on an attachment the frame drew: whether one was under the pointer.
bool press_attachment(QorvatApp& app, std::size_t contact, conversation::Conversation& c, std::size_t index, float x,
                      float y) {
  // The targets are rectangles with inclusive edges, and the first match in drawn order wins where
  // two overlap.
  const auto& drawn = app.row_media.attachment_targets;
  const auto hit = std::ranges::find_if(drawn, [&](const AttachmentTarget& t) {
    return x >= t.x0 && x <= t.x1 && y >= t.y0 && y <= t.y1;
  });
  if (hit == drawn.end()) return false;
  const AttachmentTarget& t = *hit;
  // A target of kind 4 acts as a tap on the row that carries the file, which need not be the row
  // pressed. If no row carries that hash, the press goes on to the reader or request path below.
  if (t.kind == 4) {
    const auto carrier = std::ranges::find_if(c.rows, [&](const MessageRow& r) { return r.file && r.file->file_hash == t.hash; });
    if (carrier != c.rows.end()) {
      tap_row_body(app, c, row_ref(c, static_cast<std::size_t>(carrier - c.rows.begin())));
      return true;
    }
  }
  // The pressed row supplies the name and other file fields, but the hash comes from the target,
  // so what opens is the attachment that was drawn under the pointer.
  conversation::RowFile file = c.rows[index].file.value_or(conversation::RowFile{});
  file.file_hash = t.hash;
  if (t.kind == 1 || t.kind == 2 || t.kind == 9) {
    if (app.dispatch_seams.open_attachment_viewer) app.dispatch_seams.open_attachment_viewer(app, contact, file);
  } else if (const BlobStateFn& state = app.conversation_screen.seams.blob_state; state && state(t.hash) == storage::kBlobPresent) {
    if (app.dispatch_seams.open_attachment_reader) app.dispatch_seams.open_attachment_reader(app, contact, file);
  } else {
    request_attachment(app, contact, AttachRequest{app.contacts[contact].id, t.hash});
    show_notice(app, text::ui_text(text::ui_key<564>()).to_string());
  }
  return true;
}

// Row slot `slot` under the pointer; false when nothing happened.
bool press_row(QorvatApp& app, std::size_t slot, host::HostCtx& ctx) {
  ConversationScreen& v = app.conversation_screen;
  const float x = ctx.pointer_x, y = ctx.pointer_y;
  // Links are tested before the row itself, so a link inside a row wins over its attachment, quote
  // and body. Nothing opens yet: the url waits in pending_link until press_link_button settles it.
  for (const LinkTarget& link : v.link_spans) {
    if (x >= link.x0 && x <= link.x1 && y >= link.y0 && y <= link.y1) {
      v.pending_link = link.url;
      return conv_redrawn(app, ctx);
    }
  }
  const std::optional<std::size_t> contact = current_contact_index(app);
  conversation::Conversation* c = contact ? conversation_for_contact(app, *contact) : nullptr;
  if (slot >= v.row_slots.size() || c == nullptr) return false;
  const RowSlot& s = v.row_slots[slot];
  // A slot stores the row's time and side, not its index, so the row is looked up again in case
  // rows have moved since the frame was drawn.
  const std::optional<std::size_t> index = find_row(c->rows, s.time, s.mine);
  if (!index) return false;
  if (press_attachment(app, *contact, *c, *index, x, y)) return conv_redrawn(app, ctx);
  // The quote is a horizontal band, so only y is compared.
  if (s.quote && y >= s.quote_y0 && y <= s.quote_y1) {
    jump_to_quote(app, *c, *index);
    return conv_redrawn(app, ctx);
  }
  tap_row_body(app, *c, RowRef{c->token, s.time, s.mine});
  return conv_redrawn(app, ctx);
}

void press_dozenal(QorvatApp& app, std::size_t key, host::HostCtx& ctx) {
  if (app.compose_box && ctx.text != nullptr) {
    // Key 0 inserts code point 0x10 and key 11 inserts 0x1B.
    app.compose_box->insert_char(kDozenalZero + static_cast<char32_t>(key), *ctx.text);
  }
  ask_redraw(ctx);
}

}  // namespace

// Installed as the conversation_press seam. True claims the press; false lets the dispatcher go on
// to its click routing. It claims nothing while a call covers the screen or before the id blocks
// have been assigned, for which row_hit_base stands in.
bool press_conversation(QorvatApp& app, host::HitId hit, host::HostCtx& ctx) {
  const HitBlocks& b = app.blocks;
  if ((app.call && !app.call_overlay_set_aside) || b.row_hit_base == host::kNoHit) return false;
  ConversationScreen& v = app.conversation_screen;
  if (block_index(b.copy_row_hit, 1, hit)) {
    press_copy(app, ctx);
    return conv_redrawn(app, ctx);
  }
  if (const auto chip = block_index(b.reaction_hit_base, kReactionChips, hit)) {
    press_reaction(app, *chip);
    return conv_redrawn(app, ctx);
  }
  if (const auto chip = block_index(b.row_action_hit_base, kRowActionChips, hit)) {
    press_row_action(app, *chip, ctx);
    return true;
  }
  if (const auto button = block_index(b.viewer_hit_base, kViewerButtons, hit)) {
    // The viewer's ids count only while a viewer is open; with none, the press is declined at
    // once.
    if (!v.image_viewer && !v.text_viewer && !app.image_viewer_open) return false;
    press_viewer_button(app, *button);
    return conv_redrawn(app, ctx);
  }
  // Without a pending link the sheet's ids match no later block either, and the press ends as
  // unclaimed.
  if (const auto button = block_index(b.link_consent_hit_base, kLinkButtons, hit); button && v.pending_link) {
    press_link_button(app, *button, ctx);
    return conv_redrawn(app, ctx);
  }
  // The press is claimed even when press_row finds nothing, so a slot with no row behind it does
  // not reach the click routing.
  if (const auto slot = block_index(b.row_hit_base, kRowSlots, hit)) {
    (void)press_row(app, *slot, ctx);
    return true;
  }
  if (const auto key = block_index(b.dozenal_key_hit_base, kDozenalKeys, hit)) {
    press_dozenal(app, *key, ctx);
    return true;
  }
  if (block_index(b.row_filter_hit, 1, hit)) {
    v.row_filter = static_cast<std::uint8_t>((v.row_filter + 1) % kFilterStates);
    // The marked row may not pass the new filter, so the mark goes with the old one.
    v.marked_row.reset();
    return conv_redrawn(app, ctx);
  }
  return false;
}

bool close_viewers(QorvatApp& app) {
  ConversationScreen& v = app.conversation_screen;
  // Read before the three resets, so the result tells whether there was anything to close.
  const bool any = v.image_viewer || v.text_viewer || app.image_viewer_open;
  v.image_viewer.reset();
  v.text_viewer.reset();
  app.image_viewer_open = false;
  return any;
}

// Opening an image closes the text viewer, which keeps the two from being open together. A contact
// index out of range is ignored.
void open_image_viewer(QorvatApp& app, std::size_t contact, const conversation::RowFile& file) {
  if (contact >= app.contacts.size()) return;
  ImageViewer viewer;
  viewer.hash = file.file_hash;
  viewer.peer = app.contacts[contact].id;
  viewer.caption = file.file_name;
  app.conversation_screen.text_viewer.reset();
  app.conversation_screen.image_viewer = std::move(viewer);
  app.image_viewer_open = true;
  app.needs_redraw = true;
}

// Fills only the hooks that are still empty: one set earlier stays, and a second call changes
// nothing.
void install_conversation_actions(QorvatApp& app) {
  DispatchSeams& seams = app.dispatch_seams;
  if (!seams.conversation_press) seams.conversation_press = press_conversation;
  if (!seams.open_attachment_viewer) seams.open_attachment_viewer = open_image_viewer;
  if (!app.log_record_lines) app.log_record_lines = inspected_record_lines;
}

}  // namespace qorvat::ui
