#include "qorvat/ui/qorvat_app/render/rows/message_rows.hpp"

#include <algorithm>
#include <cmath>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/render/panels/contact_list.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/rows/active_row_block.hpp"
#include "qorvat/ui/qorvat_app/render/colours/party_colour.hpp"
#include "qorvat/ui/qorvat_app/render/screens/conversation_screen.hpp"
#include "qorvat/ui/qorvat_app/render/screens/ready_screen.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_media_frame.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "vimra/paint/fill.hpp"

namespace qorvat::ui {
namespace {

using text::ui_key;
using text::ui_text;
using vimra::paint::PixelRect;

constexpr std::size_t kQuoteChars = 48;
constexpr std::size_t kNameChars = 48;

std::string display_text(const QorvatApp& app, const RowsFrame& rf, std::size_t index) {
  const MessageRow& row = rf.rows[index];
  if (const auto e = rf.edits.find({row.timestamp, row.is_outgoing}); e != rf.edits.end()) return e->second.text;
  if (row.control) {
    for (const BondOfferNote& note : app.conversation_screen.bond_offer_notes) {
      if (note.offer_time == row.timestamp && note.mine == row.is_outgoing) return note.text;
    }
  }
  if (is_call_row(row)) return call_row_text(row.wave_out, row.wave_secs);
  if (std::optional<std::string> text =
          attachment_row_text(app.row_media, app.attach_queues, row, rf.caches.blob_state, rf.playback)) {
    return std::move(*text);
  }
  return row_body_text(rf.caches, row, index, rf.playback);
}

bool row_carries_wave(const MessageRow& row) { return recording_marker(row) == 1; }

vimra::text::TextStyle row_style(const MessageRow& row, float t, std::uint32_t colour) {
  return conv_style(row_carries_wave(row) ? "Oxanium" : "Open Sans", t, colour, 500);
}

bool has_reaction(const RowsFrame& rf, std::int64_t time) { return row_reactions(rf.reactions, time).any(); }

bool sender_label_shown(const ConvFrame& f, const MessageRow& row) {
  return f.open.molecule && row.author && !row.is_outgoing;
}

std::uint32_t row_colour(const ConvFrame& f, const RowsFrame& rf, const MessageRow& row) {
  if (row.is_outgoing) return row.delivered ? kQuietTitle : 0x3F4B4B4Bu;
  if (f.open.molecule && row.author && f.open.conv != nullptr) {
    return party_colour(party_colour_key(f.open.conv->token, *row.author));
  }
  return rf.title_colour;
}

// One line of a row: plain runs in the row's style, link runs bold in LIVE
// with an underline; the link runs become link targets unless a link waits
// for consent.
void draw_row_line(ConvFrame& f, const std::string& line, std::size_t line_start, std::span<const LinkSegment> links,
                   const vimra::text::TextStyle& plain, bool right, float centre, const PixelRect& list) {
  const float t = f.m.t;
  const vimra::text::TextStyle link = conv_style("Open Sans", t, theme::kLive, 700);
  struct Piece {
    std::string_view text;
    const LinkSegment* link;
  };
  std::vector<Piece> pieces;
  const std::size_t end = line_start + line.size();
  std::size_t at = line_start;
  for (const LinkSegment& s : links) {
    if (s.end <= at || s.start >= end) continue;
    const std::size_t a = std::max(s.start, at), b = std::min(s.end, end);
    if (a > at) pieces.push_back({std::string_view(line).substr(at - line_start, a - at), nullptr});
    pieces.push_back({std::string_view(line).substr(a - line_start, b - a), &s});
    at = b;
  }
  if (at < end) pieces.push_back({std::string_view(line).substr(at - line_start), nullptr});
  std::vector<float> widths;
  float total = 0;
  for (const Piece& p : pieces) {
    widths.push_back(f.renderer.measure(p.text, p.link != nullptr ? link : plain));
    total += widths.back();
  }
  float x = right ? f.w - f.m.k - total : f.m.k;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    f.renderer.draw(f.canvas, p.text, p.link != nullptr ? link : plain, list, x, centre);
    if (p.link != nullptr) {
      const float thick = std::max(f.zoom, 1.0f);
      const float under = std::min(centre + 0.55f * t, f.list_bottom);
      if (under >= f.list_top) {
        vimra::paint::fill_rect_under(f.canvas, conv_px(x), conv_px(under), static_cast<std::size_t>(std::max(1.0f, widths[i])),
                                      static_cast<std::size_t>(thick), theme::kLive, list);
      }
      if (!f.app.conversation_screen.pending_link) {
        f.app.conversation_screen.link_spans.push_back(
            {x, centre - 0.6f * t, x + widths[i], centre + 0.7f * t, p.link->url});
      }
    }
    x += widths[i];
  }
}

// Where a row's media band lies.
struct MediaRowPlace {
  float top = 0, bottom = 0, reference = 0;
  bool right = false, active = false;
  std::uint32_t colour = 0;
};

void draw_media_band(ConvFrame& f, const RowsFrame& rf, const MessageRow& row, const MediaRowPlace& at) {
  RowMediaInputs in;
  in.conversation = f.open.conv != nullptr ? f.open.conv->token : conversation::Id32{};
  in.blob_state = f.app.conversation_screen.seams.blob_state;
  in.requested = &f.app.blob_fetch_set;
  in.delivered = &f.app.conversation_screen.delivered_blobs;
  if (const auto lanes = rf.lanes.find(row.timestamp); lanes != rf.lanes.end()) in.lanes = &lanes->second;
  if (const auto c = rf.companions.find(row.timestamp); c != rf.companions.end()) in.companion = &rf.rows[c->second];
  in.playback = f.app.services->call_screen().playback.get();
  in.identity = f.open.own.has_value();
  // A row that names a head it has not taken in yet asks for it.
  if (row.file && row.file->file_head && row.file->file_name.empty() && row.attach_pv.empty() &&
      f.open.contact != nullptr) {
    f.app.head_asks.push_back({f.open.contact->id, *row.file->file_head});
  }
  const RowMediaPlace place{f.canvas, f.renderer, list_band(f.clip, f.list_top, f.list_bottom), f.m.k, f.m.list_width,
                            f.m.line, f.m.t, f.zoom, at.top + 0.2f * f.m.line, at.reference, at.top, at.bottom,
                            at.right, at.active, at.colour, rf.title_colour};
  draw_row_media(f.app.row_media, f.app.attach_queues, place, in, row);
}

}  // namespace

// The lines a row adds beyond its first display line.
float extra_height(const ConvFrame& f, const RowsFrame& rf, const MessageRow& row, std::size_t display_lines) {
  const float l = f.m.line;
  float e = static_cast<float>(display_lines > 0 ? display_lines - 1 : 0) * l;
  if (row.ref_kind == kReplyRow) e += l;
  if (sender_label_shown(f, row)) e += l;
  if (has_reaction(rf, row.timestamp)) e += l;
  e += static_cast<float>(row_media_lines(row, f.app.conversation_screen.seams.blob_state)) * l;
  return e;
}

void rebuild_layout(ConvFrame& f, const RowsFrame& rf, const RowLayoutKey& key) {
  RowLayoutCache& cache = f.app.conversation_screen.layout;
  cache.key = key;
  cache.lines.clear();
  cache.total_lines = 0;
  ++cache.builds;
  cache.lines.reserve(rf.visible.size());
  for (const std::size_t i : rf.visible) {
    const MessageRow& row = rf.rows[i];
    std::vector<std::string> lines =
        wrap_text(f.renderer, display_text(f.app, rf, i), row_style(row, f.m.t, 0), f.m.list_width);
    cache.total_lines += lines.size();
    cache.lines.push_back(std::move(lines));
  }
}

float draw_message_row(ConvFrame& f, const RowsFrame& rf, std::size_t k, float bottom) {
  QorvatApp& app = f.app;
  ConversationScreen& v = app.conversation_screen;
  const std::size_t index = rf.visible[rf.visible.size() - 1 - k];
  const MessageRow& row = rf.rows[index];
  const std::vector<std::string>& lines = v.layout.lines[rf.visible.size() - 1 - k];
  const float t = f.m.t, u = f.m.u, l = f.m.line;
  const bool active = rf.active == index;
  const ActiveBlock block = active ? active_block(f) : ActiveBlock{};
  const float height = u + extra_height(f, rf, row, lines.size()) + block.below + block.details;
  const float top = bottom - height;
  if (top > f.list_bottom) {
    // Below the list: not drawn, but its slot keeps the count from the bottom.
    if (k < kRowSlots) v.row_slots.push_back({row.timestamp, row.is_outgoing, row.ref_kind == kReplyRow, 0, 0});
    return top;
  }
  const PixelRect list = list_band(f.clip, f.list_top, f.list_bottom);
  const bool right = row.is_outgoing || !f.open.remote;
  const std::uint32_t colour = row_colour(f, rf, row);
  const float reference = bottom - 0.5f * u;
  float y = reference - block.below;  // the lowest text line's centre

  if (active) draw_active_row_controls(f, rf, row, reference);
  if (const ReactionTexts r = row_reactions(rf.reactions, row.timestamp); r.any()) {
    const float size = 0.8f * t, gap = 0.6f * size;
    const std::string& theirs = r.theirs;
    const std::string& mine = r.mine;
    const vimra::text::TextStyle their_style = conv_style("Open Sans", size, conv_alpha(rf.title_colour, 0x7F), 500);
    const vimra::text::TextStyle my_style = conv_style("Open Sans", size, 0x7F4B4B4Bu, 500);
    if (right) {
      float x = f.w - f.m.k;
      if (!mine.empty()) {
        x -= f.renderer.measure(mine, my_style);
        f.renderer.draw(f.canvas, mine, my_style, list, x, y);
        x -= gap;
      }
      if (!theirs.empty()) f.renderer.draw(f.canvas, theirs, their_style, list, x - f.renderer.measure(theirs, their_style), y);
    } else {
      float x = f.m.k;
      if (!theirs.empty()) x += f.renderer.draw(f.canvas, theirs, their_style, list, x, y) + gap;
      if (!mine.empty()) f.renderer.draw(f.canvas, mine, my_style, list, x, y);
    }
    y -= l;
  }
  const vimra::text::TextStyle plain = row_style(row, t, colour);
  const bool own_text = !rf.edits.contains({row.timestamp, row.is_outgoing}) && !row.control && !row.file;
  const std::vector<LinkSegment> links =
      own_text ? row_link_segments(row.content, row.links) : std::vector<LinkSegment>{};
  // Each line's place in the text, found in order, so the link spans cut it.
  std::vector<std::size_t> starts(lines.size(), 0);
  std::size_t at = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t found = row.content.find(lines[i], at);
    starts[i] = found == std::string::npos ? at : found;
    if (found != std::string::npos) at = found + lines[i].size();
  }
  for (std::size_t i = lines.size(); i-- > 0;) {
    draw_row_line(f, lines[i], starts[i], links, plain, right, y, list);
    if (i > 0) y -= l;
  }
  const float text_top_line = y;
  float quote0 = 0, quote1 = 0;
  if (row.ref_kind == kReplyRow) {
    y -= l;
    const std::string shown =
        "\u00BB " + quote_text(rf.rows, row.ref_ts, kQuoteChars, [&](std::size_t i) { return display_text(app, rf, i); });
    const std::uint32_t qc = row.is_outgoing ? 0x7F4B4B4Bu : conv_alpha(colour, 0x7F);
    const vimra::text::TextStyle qs = conv_style("Open Sans", t, qc, 500);
    const float x = right ? f.w - f.m.k - f.renderer.measure(shown, qs) : f.m.k;
    f.renderer.draw(f.canvas, shown, qs, list, x, y);
    quote0 = y - 0.5f * l;
    quote1 = y + 0.5f * l;
  }
  if (sender_label_shown(f, row)) {
    y -= l;
    std::vector<MemberName> members;
    for (const types::Contact& c : app.contacts) {
      if (c.identity_key == *row.author && !contact_name_pending(c)) members.push_back({c.identity_key, contact_display_name(c)});
    }
    const std::string name = cut_chars(group_author_name(true, members, row).value_or(std::string()), kNameChars);
    const vimra::text::TextStyle ls = oxanium_style(0.85f * t, colour, 700);
    const float x = right ? f.w - f.m.k - f.renderer.measure(name, ls) : f.m.k;
    f.renderer.draw(f.canvas, name, ls, list, x, y);
  }
  if (active) draw_active_row_details(f, rf, row, std::min(y, text_top_line), reference - block.below);
  draw_media_band(f, rf, row, {top, bottom, reference, right, active, colour});
  if (k < kRowSlots) {
    v.row_slots.push_back({row.timestamp, row.is_outgoing, row.ref_kind == kReplyRow, quote0, quote1});
  }
  const float thick = std::floor(std::max(f.zoom, 1.0f));
  vimra::paint::fill_rect_under(f.canvas, 0, conv_px(bottom - thick), static_cast<std::size_t>(f.w),
                                static_cast<std::size_t>(thick), kConvHairline, list);
  if (k < kRowSlots) {
    const PixelRect hit = list_band(list, top, bottom);
    mark_under(f.mask, f.canvas, conv_id(app.blocks.row_hit_base, k), 0, static_cast<std::int64_t>(hit.min_y),
               static_cast<std::int64_t>(f.w), static_cast<std::int64_t>(hit.max_y));
  }
  return top;
}

}  // namespace qorvat::ui
