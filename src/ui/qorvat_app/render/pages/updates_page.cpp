// The Updates page: the running build, the release channel with its notes,
// the development channel, the automatic-install switch, and the progress of
// an install under the channel it runs for.

#include <algorithm>

#include "qorvat/network/updates/release_notes.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/pages/release_notes_view.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_controls.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_pages.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using text::ui_key;
using text::ui_text;

// The channel's button at size c, its label and look from the channel's state.
void channel_button(ControlPainter& p, LayoutCursor& cursor, float c, const AppState& app, const ManifestSlot& state,
                    std::string_view name, const theme::ButtonColours& colours, host::HitId id) {
  // Text, enabled state and colours are all worked out from the manifest slot, the running version
  // and whether an update is in flight, so both channels follow the same rules. The row is then
  // laid out as a single pill, which moves the cursor below it.
  const UpdateStatus status = update_status(state, app.build_version, name, colours, app.update_in_flight);
  const PillItem item{status.text, id, status.enabled, status.colours};
  pill_row(p, cursor, c, std::span(&item, 1), "Oxanium", host::kNoHit);
}

// The install's progress: the bar while downloading, else the status line.
void progress_block(ControlPainter& p, TextCursor& cursor, float b, const AppState& app,
                    const vimra::paint::PixelRect& clip) {
  // Byte progress wins over the status text when both are set. With neither, the function returns
  // without moving the cursor, so an idle channel leaves no gap.
  if (app.update_progress) {
    const auto [done, expected] = *app.update_progress;
    LayoutCursor at{cursor.x, cursor.y, cursor.width};
    // An expected size of 0 means the total is not known, and it is passed on as absent rather
    // than as a real total of zero.
    update_progress(p, at, b, std::nullopt, done, expected == 0 ? std::nullopt : std::optional(expected));
    cursor.y = at.y;
    return;
  }
  if (!app.update_status) return;
  vimra::paint::Canvas canvas = p.canvas;
  cursor.y += 0.3f * b;
  draw_settings_text(cursor, canvas, p.renderer, *app.update_status, b, theme::kInk, 500, clip);
}

// "• " and the note, wrapped once; only lines inside the clip are drawn.
void note_block(ControlPainter& p, TextCursor& cursor, WrapCache& wrapped, std::string_view note, float c,
                const vimra::paint::PixelRect& clip) {
  const std::string text = "\u2022 " + std::string(note);
  // The bullet is part of the wrapped text, so its width counts towards the first line. The wrap
  // width never falls below one text size: at c = 20 and a column of 10 the difference is -2, and
  // 20 is used instead.
  const std::vector<std::string>& lines =
      wrapped.lines(p.renderer, text, c, 400, std::max(c, cursor.width - 0.6f * c));
  vimra::paint::Canvas canvas = p.canvas;
  draw_wrapped_lines(cursor, canvas, p.renderer, lines, c, theme::kMuted, 400, clip);
}

}  // namespace

// Called on every draw, it parses only when the downloaded text or the key differs from the last
// call. The result is a reference to the stored list, which the next call with other arguments
// overwrites.
const std::vector<std::string>& ReleaseNotesView::notes(const std::optional<std::string>& downloaded,
                                                        std::string_view key) {
  // taken_ marks that a list has been stored at all; without it a first call with no download and
  // an empty key could match members never filled.
  if (taken_ && key_ == key && text_ == downloaded) return notes_;
  taken_ = true;
  text_ = downloaded;
  key_ = std::string(key);
  ++parses_;
  notes_ = downloaded ? network::release_note_lines(*downloaded, key) : std::vector<std::string>{};
  // The embedded notes step in both when nothing was downloaded and when the download has no lines
  // for this key. Whatever results is kept, even an empty list, so a version without notes is not
  // parsed again each frame.
  if (notes_.empty()) notes_ = network::release_note_lines(network::embedded_release_notes(), key);
  return notes_;
}

// Draws from top to bottom with one text cursor. Control rows use a LayoutCursor, so each takes
// the current y and must hand its own back, or the next text would overlap the row.
PageExtent draw_updates_page(QorvatApp& app, const vimra::paint::Canvas& target, vimra::text::TextRenderer& renderer,
                             host::HitMask* mask, const SettingsPageArea& area) {
  vimra::paint::Canvas canvas = target;
  ControlPainter p{canvas, renderer, mask, app.focus.value_or(host::kNoHit), area.pressed};
  const float b = area.body_size, c = 0.9f * b;
  // Scrolling only shifts the starting point; what falls outside the column is left to the clip.
  const float start = area.column.y - area.scroll;
  TextCursor cursor{area.column.x, start, area.column.w};
  // A page without a base id gets kNoHit for all its buttons. Adding the slot to kNoHit would
  // instead produce ids that could belong to something else.
  const auto page_id = [&](host::HitId slot) -> host::HitId {
    return area.base == host::kNoHit ? host::kNoHit : static_cast<host::HitId>(area.base + slot);
  };

  draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<409>()), area.title_size, theme::kInk, 600, area.clip);
  draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<413>(text::format_u64_in_base(app.build_version.minor))),
                     b, theme::kInk, 400, area.clip);
  cursor.y += 0.5f * b;

  LayoutCursor row{cursor.x, cursor.y, cursor.width};
  channel_button(p, row, c, app, app.release_manifest, "release", theme::kActionButton, page_id(1));
  cursor.y = row.y;
  // Channel 0 is the release and 1 the development channel; the progress appears directly under
  // the button of the one being installed.
  if (app.installing_channel == 0) progress_block(p, cursor, b, app, area.clip);

  // What's new in the release the channel offers.
  if (const auto* entry = std::get_if<network::ManifestEntry>(&app.release_manifest)) {
    const std::uint64_t minor = entry->version().minor;
    // The key is written in decimal whatever base the user has chosen, because it is looked up in
    // the notes' text: minor 30 is "v30" even when the heading below shows it in base 16.
    const std::vector<std::string>& notes = app.release_notes_view.notes(app.update_notes, "v" + std::to_string(minor));
    if (!notes.empty()) {
      cursor.y += 0.3f * b;
      draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<410>(text::format_u64_in_base(minor))), b,
                         theme::kInk, 600, area.clip);
      // The wrap cache is separate from the list of notes, so filling it here does not disturb the
      // list being walked.
      for (const std::string& note : notes) note_block(p, cursor, app.release_notes_view.wrapped, note, c, area.clip);
    }
  }
  cursor.y += 0.6f * b;

  row = {cursor.x, cursor.y, cursor.width};
  channel_button(p, row, c, app, app.dev_manifest, "dev", theme::kUpdateButton, page_id(2));
  cursor.y = row.y;
  if (app.installing_channel == 1) progress_block(p, cursor, b, app, area.clip);
  cursor.y += 0.3f * b;
  draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<412>()), c, theme::kMuted, 400, area.clip);
  cursor.y += 0.6f * b;

  // The switch may be absent, and then it takes no space. The caption is copied first, since the
  // pill itself is also handed to the layout call.
  if (std::optional<vimra::widgets::Checkbox>& pill = app.settings_checkbox(SettingsCheck::auto_update)) {
    row = {cursor.x, cursor.y, cursor.width};
    const std::string caption = pill->label;
    layout_text_pill(p, row, b, caption, *pill);
    cursor.y = row.y;
  }
  cursor.y += 0.4f * b;
  // An install for any other channel value still shows its progress, here at the end. The three
  // conditions exclude one another, so the block is drawn at most once.
  if (app.installing_channel != 0 && app.installing_channel != 1) progress_block(p, cursor, b, app, area.clip);
  // The height is measured from the scrolled start, so the scroll cancels out and the extent is
  // the same at any position.
  return {cursor.y - start, area.column.h};
}

}  // namespace qorvat::ui
