#include "qorvat/ui/qorvat_app/render/rows/active_row_block.hpp"

#include <algorithm>
#include <cmath>

#include "qorvat/services/services.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/screens/composer_band.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_details.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "qorvat/wave/call_screen_slots.hpp"
#include "qxd/orven_time.hpp"
#include "vimra/paint/fill.hpp"

namespace qorvat::ui {
namespace {

using vimra::host::HitId;
using vimra::paint::PixelRect;

constexpr std::size_t kQuickReactions = 9;

DetailsFacts details_facts(const ConvFrame& f, const RowsFrame& rf, const MessageRow& row) {
  QorvatApp& app = f.app;
  DetailsFacts facts;
  facts.now = qxd::OrvenTime::now(app.clock());
  facts.edited = rf.edits.contains({row.timestamp, row.is_outgoing});
  if (app.chat_history && facts.edited) {
    facts.earlier = earlier_versions(row, edit_history(rf.rows, row));
  }
  if (row.file) {
    const auto& blobs = app.conversation_screen.delivered_blobs;
    facts.blob_delivered = std::ranges::find(blobs, row.file->file_hash) != blobs.end();
    facts.blob_state = rf.caches.blob_state ? rf.caches.blob_state(row.file->file_hash) : 0;
  }
  if (const auto r = rf.reactions.find(row.timestamp); r != rf.reactions.end()) {
    facts.their_reaction = r->second.theirs;
    facts.my_reaction = r->second.mine;
  }
  return facts;
}

ChipFacts chip_facts(const ConvFrame& f, const RowsFrame& rf, const MessageRow& row) {
  QorvatApp& app = f.app;
  const ConversationScreen& v = app.conversation_screen;
  ChipFacts c;
  for (const BondOfferNote& note : v.bond_offer_notes) {
    if (note.offer_time == row.timestamp && note.mine == row.is_outgoing) c.bond_offer_open = note.open;
  }
  if (is_call_row(row)) {
    if (const auto comp = rf.companions.find(row.timestamp); comp != rf.companions.end()) {
      const MessageRow& rec = rf.rows[comp->second];
      const std::optional<wave::RecordingPlayback> playback = app.services->call_screen().playback.get();
      const RecordingPlayState play = recording_play_state(
          playback ? std::optional(playback->hash) : std::nullopt, rec, rf.caches.blob_state);
      c.has_companion = true;
      c.companion_here = play.here;
      c.companion_playing = play.playing;
      c.companion_exportable = recording_exportable(rec);
    }
  }
  c.direct_path = f.open.contact != nullptr && (f.open.contact->ip || !f.open.contact->devices.empty());
  c.export_chooser_open = v.export_chooser == row.timestamp;
  c.copied_flash = v.copied_flash;
  c.deleting = v.pending_delete && v.pending_delete->time == row.timestamp && v.pending_delete->mine == row.is_outgoing;
  if (row.file && rf.caches.blob_state) c.blob_state = rf.caches.blob_state(row.file->file_hash);
  return c;
}

void paint_chip(const ConvFrame& f, float left, float top, float width, float height, std::string_view label,
                std::string_view family, std::uint32_t colour, HitId id) {
  const theme::ButtonColours faces{true, chip_face(colour), chip_second_face(colour)};
  paint_chip_button(f.canvas, f.renderer, f.mask, {left, top, width, height}, label, family, id, faces, f.app, f.pressed,
                    true);
}

// The chips from x = K, wrapping before W − K; the first row on top, the last
// centred at `lowest`. Returns the number of chip rows.
std::size_t draw_action_chips(const ConvFrame& f, std::span<const ActionChip> chips, float lowest) {
  const float t = f.m.t, u = f.m.u, size = 0.75f * t, gap = 0.75f * t, height = 0.9f * u, pitch = 1.35f * height;
  struct Placed {
    float x, w;
    std::size_t row;
  };
  std::vector<Placed> placed;
  float x = f.m.k;
  std::size_t row = 0;
  for (const ActionChip& chip : chips) {
    const float w = f.renderer.measure(chip.label, oxanium_style(size, 0, 600)) + 1.4f * size;
    if (x > f.m.k && x + w > f.w - f.m.k) {
      ++row;
      x = f.m.k;
    }
    placed.push_back({x, w, row});
    x += w + gap;
  }
  const std::size_t rows = row + 1;
  for (std::size_t i = 0; i < chips.size(); ++i) {
    const float centre = lowest - static_cast<float>(rows - 1 - placed[i].row) * pitch;
    if (centre - height / 2.0f < f.list_top || centre + height / 2.0f > f.list_bottom) continue;
    paint_chip(f, placed[i].x, centre - height / 2.0f, placed[i].w, height, chips[i].label, "Oxanium",
               chips[i].colour, chips[i].id);
  }
  return rows;
}

void draw_quick_reactions(ConvFrame& f, const RowsFrame& rf, const MessageRow& row, float centre) {
  ConversationScreen& v = f.app.conversation_screen;
  const float t = f.m.t, height = 0.9f * f.m.u, gap = 0.75f * t;
  const vimra::text::TextStyle s = conv_style("Open Sans", 0.9f * t, 0, 500);
  const std::size_t offered = std::min(kQuickReactions, v.reactions.size());
  std::vector<float> widths;
  for (std::size_t i = 0; i < offered; ++i) widths.push_back(f.renderer.measure(v.reactions[i], s) + 0.9f * t);
  const float plus = f.renderer.measure("+", s) + 0.9f * t;
  const std::size_t n = quick_reactions_fitting(widths, plus, gap, f.m.k, f.w - f.m.k);
  const std::string mine = row_reactions(rf.reactions, row.timestamp).mine;
  const bool inside = centre - height / 2.0f >= f.list_top && centre + height / 2.0f <= f.list_bottom;
  const HitId base = f.app.blocks.reaction_hit_base;
  float x = f.m.k;
  v.quick_reactions.clear();
  for (std::size_t i = 0; i < n; ++i) {
    v.quick_reactions.push_back(v.reactions[i]);
    const std::uint32_t colour = !mine.empty() && mine == v.reactions[i] ? theme::kAccent : theme::kAlert;
    if (inside) paint_chip(f, x, centre - height / 2.0f, widths[i], height, v.reactions[i], "Open Sans", colour, conv_id(base, i));
    x += widths[i] + gap;
  }
  if (inside) paint_chip(f, x, centre - height / 2.0f, plus, height, "+", "Open Sans", theme::kAlert, conv_id(base, 9));
}

}  // namespace

ActiveBlock active_block(const ConvFrame& f) {
  const ConversationScreen& v = f.app.conversation_screen;
  const float u = f.m.u;
  return {2.5f * u + static_cast<float>(v.chip_rows > 0 ? v.chip_rows - 1 : 0) * 1.35f * 0.9f * u, v.details_height};
}

void draw_active_row_controls(ConvFrame& f, const RowsFrame& rf, const MessageRow& row, float reference) {
  QorvatApp& app = f.app;
  draw_quick_reactions(f, rf, row, reference);
  const std::vector<ActionChip> chips =
      action_chips(row, chip_facts(f, rf, row), {app.blocks.row_action_hit_base, app.blocks.copy_row_hit});
  const std::size_t rows = draw_action_chips(f, chips, reference - 1.4f * f.m.u);
  if (rows != app.conversation_screen.chip_rows) {
    app.conversation_screen.chip_rows = rows;
    app.needs_redraw = true;
  }
}

void draw_active_row_details(ConvFrame& f, const RowsFrame& rf, const MessageRow& row, float text_top,
                             float text_bottom) {
  ConversationScreen& v = f.app.conversation_screen;
  const float t = f.m.t;
  const PixelRect list = list_band(f.clip, f.list_top, f.list_bottom);
  const vimra::text::TextStyle ds = oxanium_style(0.75f * t, theme::kMuted, 500);
  const std::vector<std::string> details =
      wrap_text(f.renderer, details_text(row, details_facts(f, rf, row)), ds, f.m.list_width);
  const float step = 1.3f * 0.75f * t;
  float dy = text_top - 1.1f * t;
  for (std::size_t i = details.size(); i-- > 0;) {
    f.renderer.draw(f.canvas, details[i], ds, list, f.m.k, dy);
    if (i > 0) dy -= step;
  }
  const float d = static_cast<float>(details.size()) * step + 0.4f * t;
  if (std::abs(d - v.details_height) > 0.5f) {
    v.details_height = d;
    f.app.needs_redraw = true;
  }
  const float under_top = dy - 0.5f * step, under_bottom = text_bottom + 0.5f * f.m.line;
  if (under_bottom > under_top) {
    const PixelRect under = list_band(list, under_top, under_bottom);
    vimra::paint::fill_rect_under(f.canvas, 0, static_cast<std::int64_t>(under.min_y), static_cast<std::size_t>(f.w),
                                  under.height(), kConvHairline, list);
  }
}

}  // namespace qorvat::ui
