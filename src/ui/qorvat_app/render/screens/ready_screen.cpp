/*
 * Draws the Ready screen: own avatar and status lines, search box with its add button, filter
 * pills, then one row per contact or group. draw_ready_screen runs a frame in a fixed order:
 * metrics, list entries, wrapped names, pill height, scroll limit, then painting. Painting goes
 * front to back, so what is painted first stays on top, and hit ids go only where the canvas is
 * not yet opaque. Vertical positions are multiples of one unit from ready_metrics, less the
 * scroll. Scaled avatars, wrapped names and the measured pill height are kept in app.ready_view
 * between frames.
 */
#include "qorvat/ui/qorvat_app/render/screens/ready_screen.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/render/panels/contact_list.hpp"
#include "qorvat/ui/avatar/seeded_noise.hpp"
#include "qorvat/ui/avatar_render/scale_avatar.hpp"
#include "qorvat/ui/colour_convert/colour_convert.hpp"
#include "qorvat/ui/qorvat_logo/qorvat_logo.hpp"
#include "qorvat/ui/qorvat_app/driver/hit_blocks.hpp"
#include "qorvat/ui/qorvat_app/link_colours.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/panels/avatar_disc.hpp"
#include "qorvat/ui/qorvat_app/render/colours/party_colour.hpp"
#include "qorvat/ui/qorvat_app/render/drawn_marks.hpp"
#include "qorvat/ui/qorvat_app/render/frame_stages.hpp"
#include "qorvat/ui/qorvat_app/render/screens/ready_list.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_controls.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "vimra/paint/colour.hpp"
#include "vimra/paint/fill.hpp"
#include "vimra/paint/shape.hpp"
#include "vimra/paint/squircle_controls.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {
namespace {

using vimra::host::HitId;
using vimra::host::kNoHit;
using vimra::paint::PixelRect;

constexpr std::uint32_t kReadyQuiet = 0x40000000u;
constexpr std::size_t kReadyNameChars = 512;
constexpr float kPendingSlant = 0.2126f;

// k·s truncated to a whole pixel count; negative values give 0.
std::size_t steps(float k, float s) {
  // NaN and infinity also give 0, since converting them to an integer is undefined. For example, k
  // = 1.5 and s = 32.74 give 49.1, so 49.
  const float v = k * s;
  return v > 0.0f && std::isfinite(v) ? static_cast<std::size_t>(v) : 0;
}

// Reads the first eight bytes with the lowest byte first, whatever the machine's byte order:
// {0x01, 0x02} gives 0x0201. Bytes missing from a shorter span count as zero. group_picture uses
// the result as the seed of a noise picture.
std::uint64_t le64(std::span<const std::uint8_t> bytes) {
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < 8 && i < bytes.size(); ++i) v |= std::uint64_t{bytes[i]} << (8 * i);
  return v;
}

// Writes `id` within `radius` of the centre where the canvas is not yet opaque.
void mark_disc(vimra::host::HitMask* mask, const vimra::paint::Canvas& canvas, HitId id, float cx, float cy,
               float radius) {
  // The negated comparison also turns away a NaN radius, which radius <= 0 would let through.
  if (mask == nullptr || id == kNoHit || !(radius > 0.0f)) return;
  const auto lo = [](float v) { return static_cast<std::int64_t>(std::floor(v)); };
  const std::int64_t x0 = std::max<std::int64_t>(0, lo(cx - radius)), y0 = std::max<std::int64_t>(0, lo(cy - radius));
  // The ends are exclusive and bounded by both canvas and mask, so the unchecked-looking at()
  // calls below stay inside both.
  const std::int64_t x1 = std::min<std::int64_t>(static_cast<std::int64_t>(std::min(canvas.width(), mask->width())),
                                                 lo(cx + radius) + 1);
  const std::int64_t y1 = std::min<std::int64_t>(static_cast<std::int64_t>(std::min(canvas.height(), mask->height())),
                                                 lo(cy + radius) + 1);
  for (std::int64_t y = y0; y < y1; ++y) {
    for (std::int64_t x = x0; x < x1; ++x) {
      // Distance is measured from the pixel's middle, hence the half: with cx = 10 and radius 2,
      // pixel 11 is 1.5 away and counts, pixel 12 is 2.5 away and does not.
      const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
      const auto ux = static_cast<std::size_t>(x), uy = static_cast<std::size_t>(y);
      if (dx * dx + dy * dy <= radius * radius && !vimra::paint::is_opaque(canvas.at(ux, uy))) mask->at(ux, uy) = id;
    }
  }
}

// A cheap mark of an avatar's bytes: 64 words spread over it. A new picture
// copied into the old buffer keeps its address, so the address alone would
// keep the old picture on screen.
std::uint64_t avatar_fingerprint(const base::Bytes& rgb) {
  std::uint64_t h = rgb.size();
  constexpr std::size_t kSamples = 64;
  // Too short for even one 8-byte word, so the size alone is the mark.
  if (rgb.size() < 8) return h;
  // Spaces the samples so that the last word still ends inside the buffer: 512 bytes give a step
  // of 504 / 63 = 8, the last read starts at 504 and ends at 512.
  const std::size_t step = (rgb.size() - 8) / (kSamples - 1);
  for (std::size_t i = 0; i < kSamples; ++i) {
    std::uint64_t w = 0;
    // Copied rather than read through a pointer, because the offset need not be aligned for a
    // 64-bit word.
    std::memcpy(&w, rgb.data() + i * step, 8);
    h = (h ^ w) * 0x100000001B3ull + (h >> 29);
  }
  return h;
}

// A group's disc: each member's noise picture as a slice of a pie (one member:
// the whole disc), or the group's own noise picture without members.
base::Bytes group_picture(const types::Id32& group_id, std::span<const types::Id32> members, std::size_t side) {
  if (members.empty()) return seeded_noise_image(le64(group_id), side);
  std::vector<base::Bytes> pictures;
  pictures.reserve(members.size());
  for (const types::Id32& m : members) pictures.push_back(seeded_noise_image(le64(party_colour_key(group_id, m)), side));
  if (pictures.size() == 1) return std::move(pictures.front());
  base::Bytes out(side * side * 3);
  // The middle of the pixel grid, so the slices meet at the centre: side 3 gives 1, side 4 gives
  // 1.5.
  const float c = (static_cast<float>(side) - 1.0f) / 2.0f;
  const std::size_t n = pictures.size();
  for (std::size_t y = 0; y < side; ++y) {
    for (std::size_t x = 0; x < side; ++x) {
      // Maps the angle from −π..π to 0..1, starting at the left. As y grows downwards the turn
      // runs clockwise on screen: straight up is 0.25, right is 0.5, straight down is 0.75. With
      // four members those pixels take pictures 1, 2 and 3.
      const float turn = (std::atan2(static_cast<float>(y) - c, static_cast<float>(x) - c) + std::numbers::pi_v<float>) /
                         (2.0f * std::numbers::pi_v<float>);
      // A pixel exactly to the left of the centre has a turn of 1, which would give k = n, one
      // past the last picture. The min puts it in the last slice.
      const std::size_t k = std::min(n - 1, static_cast<std::size_t>(std::max(0.0f, turn * static_cast<float>(n))));
      const std::size_t at = (y * side + x) * 3;
      std::copy_n(pictures[k].begin() + static_cast<std::ptrdiff_t>(at), 3, out.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  return out;
}

// The members of a group other than us: the participants of its conversation.
std::vector<types::Id32> group_members(const AppState& app, const types::Id32& group_id,
                                       const std::optional<types::Id32>& own) {
  std::vector<types::Id32> out;
  const auto conv = std::ranges::find(app.conversations, group_id, &conversation::Conversation::token);
  // A group without a conversation yields no members, and group_picture then draws the group's own
  // noise picture.
  if (conv == app.conversations.end()) return out;
  for (const types::Id32& p : conv->participants) {
    // Without an identity of our own nobody can be left out, so all participants are returned.
    if (!own || p != *own) out.push_back(p);
  }
  return out;
}

// The best link among a group's members who are our contacts; offline when
// none is, or when we are not in the group.
std::uint32_t group_link_colour(const AppState& app, std::span<const types::Id32> members, bool member) {
  std::optional<LinkKind> best;
  if (member) {
    for (const types::Contact& c : app.contacts) {
      if (c.sibling || std::ranges::find(members, c.identity_key) == members.end()) continue;
      const LinkKind k = contact_link_kind(c);
      // A lower LinkKind counts as the better link, so the order of that enum's values decides
      // which colour wins.
      if (!best || k < *best) best = k;
    }
  }
  return best ? link_kind_colour(*best) : theme::kLinkOffline;
}

// One list line, measured before anything is painted, because the scroll limit needs the sum of
// all heights. A row that is not quiet gets the unread ring and a bold name; a pending one gets a
// slanted name.
struct Row {
  ListEntry entry;
  bool quiet = true;
  std::string name;
  bool pending = false;
  const WrapCache::Lines* lines = nullptr;
  std::size_t height = 0;
};

// What the drawing helpers share during one frame. It holds references only and must not outlive
// the call to draw_ready_screen. Helpers that work from the metrics subtract scroll themselves,
// while the top handed to draw_row already has it subtracted.
struct Drawing {
  QorvatApp& app;
  vimra::paint::Canvas& canvas;
  vimra::text::TextRenderer& renderer;
  vimra::host::HitMask* mask;
  PixelRect clip;
  ReadyMetrics m;
  float scroll;
};

void draw_header(const Drawing& d) {
  QorvatApp& app = d.app;
  const ReadyMetrics& m = d.m;
  if (d.mask != nullptr) {
    const float top = static_cast<float>(m.at_8_5) - d.scroll, bottom = static_cast<float>(m.at_10) - d.scroll;
    // Clears the ids in the strip of the search box and add button first, because fill_hit_rect
    // overwrites. The controls write their own ids into it further down, so this has to stay ahead
    // of them.
    vimra::host::fill_hit_rect(*d.mask, static_cast<std::int64_t>(m.margin), static_cast<std::int64_t>(top),
                               static_cast<std::int64_t>(m.width - m.margin), static_cast<std::int64_t>(bottom), kNoHit);
  }
  // The sizes are unsigned, so the subtraction is guarded: a window too small to hold the avatar
  // gives a diameter of 0 instead of a huge number.
  const std::size_t diameter = std::min(m.inner, m.at_6_5 > m.at_1_5 ? m.at_6_5 - m.at_1_5 : 0);
  const float cx = static_cast<float>(m.width) / 2.0f;
  const float cy = static_cast<float>(m.at_6_5 + m.at_1_5) / 2.0f - d.scroll;
  const float r = static_cast<float>(diameter) / 2.0f;
  // Marked before the avatar is painted. Afterwards its pixels would be opaque and mark_disc would
  // skip them.
  mark_disc(d.mask, d.canvas, app.own_avatar_hit, cx, cy, r);
  const std::optional<types::Id32> own = types::party_id(app.identity, false);
  // The picture needs at least one pixel even when the diameter is 0.
  const std::size_t side = std::max<std::size_t>(1, diameter);
  const base::Bytes& own_picture = picture_for(app.ready_view.own_avatar, app.self_avatar ? &app.self_avatar->rgb : nullptr,
                                               own ? noise_seed(*own) : 0, side);
  draw_avatar_disc(d.canvas, own_picture, side, cx, cy, r);
  const float band = static_cast<float>(m.at_8_5 - std::min(m.at_8_5, m.at_7));
  if (app.own_avatar_hovered) {
    const float t = 0.3f * band;
    d.renderer.draw_run(d.canvas, "drag/drop to update avatar", oxanium_style(t, kReadyQuiet, 500), d.clip, cx,
                        cy + r + t);
  }
  // The transient lines: the status in its own colour, the title above it.
  const float line_size = 0.6f * band;
  const float line_y = static_cast<float>(m.at_7 + m.at_8_5) / 2.0f - d.scroll;
  if (app.header_status) {
    d.renderer.draw_run(d.canvas, app.header_status->text, oxanium_style(line_size, app.header_status->colour, 500),
                        d.clip, cx, line_y);
  }
  if (app.status_notice) {
    // With a status below it the title moves up by 1.15 of the band, which is more than the 0.6
    // text size, so the two lines do not overlap. Alone, it takes the status line's place.
    const float lift = app.header_status ? 1.15f * band : 0.0f;
    // Keeps the title at least one text size above the window's lower edge, where a small window
    // could otherwise push it out.
    const float y = std::min(line_y - lift, static_cast<float>(m.height) - line_size);
    d.renderer.draw_run(d.canvas, *app.status_notice,
                        shrunk_to_fit(d.renderer, *app.status_notice, oxanium_style(line_size, theme::kAccent, 600),
                                      0.96f * static_cast<float>(m.width)),
                        d.clip, cx, y);
  }
  // The painter composites front to back: the add button (or its hourglass) goes
  // first so the box's opaque face does not cover it, and its id is written
  // over the box's once the box is painted.
  const bool typed = app.search_box && !app.search_box->text().empty();
  // Handle typed and no lookup running: the same condition decides whether the button is painted
  // here and whether it gets its hit id back after the box.
  const bool plus = app.add_button && typed && !app.add_friend_busy;
  if (app.add_button && app.add_friend_busy) {
    const vimra::widgets::Button& b = *app.add_button;
    draw_hourglass(d.canvas, d.clip, b.centre_x, b.centre_y, std::min(b.width, b.height), app.spinner_phase,
                   theme::kActionText);
  } else if (plus) {
    vimra::paint::paint_squircle_button(*app.add_button, d.renderer, d.canvas, d.clip, d.mask, app.add_button->id);
  }
  if (app.search_box) {
    vimra::widgets::TextBox& box = *app.search_box;
    // The hint stays while the field is empty: the field has the caret whenever Ready opens.
    if (!typed) {
      d.renderer.draw_run(d.canvas, text::ui_text(text::ui_key<83>()).view(),
                          oxanium_style(0.6f * box.height, kReadyQuiet, 500), d.clip, box.centre_x, box.centre_y);
    }
    box.paint(d.renderer, d.canvas, d.clip, d.mask, box.id);
  }
  // The add button answers only once a handle is typed and no lookup runs.
  if (plus && d.mask != nullptr) mark_button_hit(*app.add_button, *d.mask);
  const std::size_t rule = m.inner / 2;
  const float rule_y = static_cast<float>(m.at_10_25 + m.at_10_75) / 2.0f - d.scroll;
  // A rule scrolled to −0.5 would be truncated to row 0 and stick to the top edge, so negative
  // positions are dropped before the cast.
  if (rule > 0 && rule_y >= 0.0f) {
    vimra::paint::fill_rect_under(d.canvas, static_cast<std::int64_t>(m.margin + (m.inner - rule) / 2),
                                  static_cast<std::int64_t>(rule_y), rule, 1, kReadyQuiet, d.clip);
  }
}

// The pills' captions, in the interface language: "All", "Friends", "Atoms",
// "Molecules" and "New atom".
const std::array<text::UiTextKey, kFilterPills>& pill_captions() {
  // The order is fixed by pill_items: a caption's position is its offset from the hit id base and
  // the value compared with list_filter, and the last one is the "New atom" switch.
  static const std::array<text::UiTextKey, kFilterPills> keys = {text::ui_key<568>(), text::ui_key<246>(),
                                                                  text::ui_key<247>(), text::ui_key<248>(),
                                                                  text::ui_key<252>()};
  return keys;
}

// The five pills, "New atom" selected with its mode beside the filter's pill.
std::vector<PillItem> pill_items(const QorvatApp& app) {
  const HitId base = app.blocks.filter_pill_hit_base;
  std::vector<PillItem> items;
  const auto& captions = pill_captions();
  for (std::size_t i = 0; i < captions.size(); ++i) {
    PillItem item{text::ui_text(captions[i]).to_string(), base == kNoHit ? kNoHit : static_cast<HitId>(base + i), true,
                  theme::kActionButton};
    // Two pills can be selected at once: with list_filter 1 and new_atom_mode on, both "Friends"
    // and "New atom" are. The last pill follows the mode alone.
    item.selected = i + 1 == captions.size() ? app.new_atom_mode : app.list_filter == i;
    items.push_back(std::move(item));
  }
  return items;
}

// The height the pills take with their gap below: the row's height + 0.2 × the text size.
float pills_height(vimra::text::TextRenderer& renderer, const ReadyMetrics& m, std::span<const PillItem> items) {
  const float size = static_cast<float>(m.row_unit) / 2.0f;
  // Laid out from y = 0, so where the cursor ends is the height used. Text size, width and
  // typeface must match those in draw_pills, or the rows below would start at the wrong height.
  LayoutCursor cursor{static_cast<float>(m.margin), 0.0f, static_cast<float>(m.inner)};
  pill_row_layout(renderer, cursor, size, items, "Oxanium");
  return cursor.y + 0.2f * size;
}

// Keeps the pills' height when it moved by more than half a pixel, and asks
// for another layout pass.
void note_pills_height(QorvatApp& app, float used) {
  // Changes of half a pixel or less are ignored, so tiny differences in measurement do not ask for
  // pass after pass.
  if (std::abs(used - app.ready_view.pill_rows_height) > 0.5f) {
    app.ready_view.pill_rows_height = used;
    app.ready_view.relayout = true;
    app.needs_redraw = true;
  }
}

void draw_pills(const Drawing& d, std::span<const PillItem> items, HitId pressed) {
  const ReadyMetrics& m = d.m;
  const float size = static_cast<float>(m.row_unit) / 2.0f;
  ControlPainter painter{d.canvas, d.renderer, d.mask, d.app.focus.value_or(kNoHit), pressed};
  // The offset of 0.1 × row_unit equals the 0.2 × size that pills_height adds, since size is half
  // a row_unit. Changing one without the other would shift the pills against the rows.
  const float top = static_cast<float>(m.at_11) + 0.1f * static_cast<float>(m.row_unit) - d.scroll;
  LayoutCursor cursor{static_cast<float>(m.margin), top, static_cast<float>(m.inner)};
  pill_row(painter, cursor, size, items, "Oxanium", kNoHit);
}

void draw_row_glow(const Drawing& d, const WrapCache::Lines& lines, float top, float h, float x, float pitch,
                   float size, std::uint16_t weight) {
  draw_lines_glow(d.canvas, d.renderer, d.clip, lines, top, h, x, pitch, size, weight);
}

// Paints one row front to back: picture, link circle, unread circle, then the name. The top is
// already scrolled and may be negative for a row cut by the upper edge.
void draw_row(const Drawing& d, const Row& row, float top, HitId pressed, const std::optional<types::Id32>& own) {
  QorvatApp& app = d.app;
  const ReadyMetrics& m = d.m;
  const float h = static_cast<float>(row.height);
  const bool contact = row.entry.kind == ListKind::contact;
  HitId id = kNoHit;
  // The id comes from the index in app.contacts or app.molecules, not from the place on screen, so
  // sorting and filtering do not change it. Rows past the end of the id block are still drawn but
  // get no id, so they do not spill into other controls' ids.
  if (contact && row.entry.index < kContactRows && app.blocks.contact_row_hit_base != kNoHit) {
    id = static_cast<HitId>(app.blocks.contact_row_hit_base + row.entry.index);
  } else if (!contact && row.entry.index < kMoleculeRows && app.blocks.molecule_row_hit_base != kNoHit) {
    id = static_cast<HitId>(app.blocks.molecule_row_hit_base + row.entry.index);
  }
  // Has to come before the row is painted: its disc and name would make pixels opaque, and those
  // pixels would then miss the row's id.
  mark_under(d.mask, d.canvas, id, static_cast<std::int64_t>(m.margin), static_cast<std::int64_t>(top),
             static_cast<std::int64_t>(m.width - m.margin), static_cast<std::int64_t>(top + h));
  const bool pointed = id != kNoHit && pressed == id;
  // While something is pressed, only the pressed row is emphasised; the hovered one counts only
  // when nothing is pressed.
  const bool emphasised = pointed || (pressed == kNoHit && id != kNoHit && app.hovered_hit == id);

  const float e = m.radius;
  const float cx = static_cast<float>(m.margin) + 1.5f * e, cy = top + h / 2.0f;
  // The ring width, never below 3 pixels: e = 12 gives max(1.2, 2) + 1 = 3.
  const float gap = std::max(0.1f * e, 2.0f) + 1.0f;
  std::uint32_t link = theme::kLinkOffline;
  std::uint32_t name_colour = 0;
  if (contact) {
    const types::Contact& c = app.contacts[row.entry.index];
    const bool has_remote = own && types::remote_participant_count(c, *own) != 0;
    const bool scaled = c.avatar && c.avatar->size() == kAvatarBytes;
    const std::size_t side = std::max<std::size_t>(1, scaled ? m.diameter : static_cast<std::size_t>(2.0f * e));
    const base::Bytes& picture = picture_for(app.ready_view.contact_avatars[c.id], c.avatar ? &*c.avatar : nullptr,
                                             noise_seed(c.identity_key), side);
    draw_avatar_disc(d.canvas, picture, side, cx, cy, e);
    link = contact_link_colour(app.contacts, c, has_remote);
    name_colour = contact_name_colour(app, c);
  } else {
    const types::Id32& gid = app.molecules[row.entry.index].molecule_id;
    const std::vector<types::Id32> members = group_members(app, gid, own);
    const std::size_t side = std::max<std::size_t>(1, static_cast<std::size_t>(2.0f * e));
    draw_avatar_disc(d.canvas, group_picture(gid, members, side), side, cx, cy, e);
    // True only when our own party id is among the conversation's participants. Otherwise
    // group_link_colour shows the group as offline, whatever links its members have.
    const bool member = [&] {
      const auto conv = std::ranges::find(app.conversations, gid, &conversation::Conversation::token);
      return own && conv != app.conversations.end() && std::ranges::find(conv->participants, *own) != conv->participants.end();
    }();
    link = group_link_colour(app, members, member);
    name_colour = group_name_colour(app, gid);
  }
  // Both are full circles laid under the picture, so only their rims show. With e = 12 and gap = 3
  // the link circle reaches 15, or 16 when emphasised, and the unread circle reaches 21.
  vimra::paint::fill_circle(d.canvas, link, d.clip, cx, cy, e + gap + (emphasised ? 1.0f : 0.0f));
  if (!row.quiet) vimra::paint::fill_circle(d.canvas, theme::kUnreadRing, d.clip, cx, cy, e + 3.0f * gap);

  const float size = static_cast<float>(m.row_unit) / 2.0f;
  vimra::text::TextStyle style = oxanium_style(size, name_colour, !row.quiet || emphasised ? 700 : 500);
  if (row.pending) style.slant = kPendingSlant;
  const auto n = static_cast<float>(row.lines->size());
  const float pitch = 0.625f * static_cast<float>(m.row_unit);
  const float x = static_cast<float>(m.margin) + 3.0f * e;
  for (std::size_t i = 0; i < row.lines->size(); ++i) {
    // Centres the block of lines on the row: three lines at a pitch of 30 sit at −30, 0 and +30
    // from the middle, a single line exactly on it.
    const float y = cy + (static_cast<float>(i) - (n - 1.0f) / 2.0f) * pitch;
    d.renderer.draw(d.canvas, (*row.lines)[i], style, d.clip, x, y);
  }
  if (pointed) draw_row_glow(d, *row.lines, top, h, x, pitch, size, style.weight);
}

}  // namespace

// Writes the id over [x0, x1) × [y0, y1) where nothing opaque has been painted yet, so controls
// drawn earlier keep their own ids. Coordinates may be negative or past the edge; they are cut to
// the area shared by canvas and mask.
void mark_under(vimra::host::HitMask* mask, const vimra::paint::Canvas& canvas, HitId id, std::int64_t x0,
                std::int64_t y0, std::int64_t x1, std::int64_t y1) {
  if (mask == nullptr || id == kNoHit) return;
  const auto cut = [](std::int64_t v, std::size_t limit) {
    return static_cast<std::size_t>(std::clamp<std::int64_t>(v, 0, static_cast<std::int64_t>(limit)));
  };
  const std::size_t w = std::min(canvas.width(), mask->width()), h = std::min(canvas.height(), mask->height());
  for (std::size_t y = cut(y0, h); y < cut(y1, h); ++y) {
    for (std::size_t x = cut(x0, w); x < cut(x1, w); ++x) {
      if (!vimra::paint::is_opaque(canvas.at(x, y))) mask->at(x, y) = id;
    }
  }
}

// Returns the picture at side × side × 3 bytes, rebuilding the slot only when the side, source,
// fingerprint or seed has changed. An avatar of any size other than kAvatarBytes is treated as
// absent and replaced by noise from the seed. The reference points into the slot, so a later call
// with the same slot may overwrite what it shows.
const base::Bytes& picture_for(ScaledPicture& slot, const base::Bytes* avatar, std::uint64_t seed, std::size_t side) {
  const bool usable = avatar != nullptr && avatar->size() == kAvatarBytes;
  const void* source = usable ? avatar->data() : nullptr;
  const std::uint64_t fingerprint = usable ? avatar_fingerprint(*avatar) : 0;
  if (slot.side != side || slot.source != source || slot.fingerprint != fingerprint || slot.seed != seed ||
      slot.rgb.size() != side * side * 3) {
    slot.side = side;
    slot.source = source;
    slot.fingerprint = fingerprint;
    slot.seed = seed;
    // A stored avatar's colours are converted for the window once, with the scaled copy.
    slot.rgb = usable ? convert_rgb_gamut(scale_avatar(*avatar, side)) : seeded_noise_image(seed, side);
  }
  return slot.rgb;
}

// Draws the lines again as a coverage map, spreads it into a glow and stamps that on the canvas.
// The line positions use the same formula as draw_row, so h, pitch and size must be the values the
// text was drawn with, or the glow would sit beside it.
void draw_lines_glow(const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer, const PixelRect& clip,
                     std::span<const std::string> lines, float top, float h, float x, float pitch, float size,
                     std::uint16_t weight) {
  const float first = std::max(top, 0.0f), last = std::min(top + h, static_cast<float>(canvas.height()));
  // Fewer than two visible rows are not worth a glow, and past this check y1 is greater than y0,
  // so rows cannot be 0 or wrap around.
  if (last - first < 2.0f) return;
  const auto y0 = static_cast<std::size_t>(first), y1 = static_cast<std::size_t>(last);
  const std::size_t width = canvas.width(), rows = y1 - y0;
  std::vector<std::uint8_t> cover(width * rows, 0);
  const auto n = static_cast<float>(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Relative to the map's first row, hence minus y0. For a row cut by the window's top, y0 is 0
    // while top is negative, which keeps the visible part of the text in place.
    const float y = top + h / 2.0f + (static_cast<float>(i) - (n - 1.0f) / 2.0f) * pitch - static_cast<float>(y0);
    renderer.draw_fitted(cover, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(rows), lines[i], x, y,
                           size, weight, {176});
  }
  spread_coverage(cover);
  glow_spread_vertical(cover, width, rows);
  // The clip is applied after the spreading, so the glow is cut off at the clip's edge instead of
  // fading out towards it.
  const PixelRect c = canvas.clip(clip);
  for (std::size_t y = 0; y < rows; ++y) {
    if (y0 + y < c.min_y || y0 + y >= c.max_y) {
      std::fill_n(cover.begin() + static_cast<std::ptrdiff_t>(y * width), width, std::uint8_t{0});
      continue;
    }
    for (std::size_t x = 0; x < width; ++x) {
      if (x < c.min_x || x >= c.max_x) cover[y * width + x] = 0;
    }
  }
  stamp_coverage(canvas.pixels(), width, static_cast<std::int64_t>(y0), canvas.height(), cover);
  // The stamp is given the raw pixels, so the touched area is reported to the canvas here by hand.
  canvas.grow_damage(PixelRect{c.min_x, std::max(y0, c.min_y), c.max_x, std::min(y1, c.max_y)});
}

// Turns the window size into the screen's measures. The harmonic means lean towards the smaller
// value, so a long narrow window does not get oversized text. For 704 × 704 at zoom 1, u = 22 and
// a = 64, so s = 2 · 22 · 64 / 86 = 32.7; that gives at_1_5 = 49, diameter 24, radius 12, at_11 =
// 360 and margin 88.
ReadyMetrics ready_metrics(std::size_t width, std::size_t height, float zoom) noexcept {
  ReadyMetrics m;
  m.width = width;
  m.height = height;
  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  // An empty window would divide 0 by 0, so the sum is tested first; the next mean has the same
  // guard.
  const float u = w + h > 0.0f ? zoom * (2.0f * w * h / (w + h)) / 32.0f : 0.0f;
  const float a = h / 11.0f;
  m.s = u + a > 0.0f ? 2.0f * u * a / (u + a) : 0.0f;
  if (!std::isfinite(m.s)) m.s = 0;
  m.margin = width / 8;
  m.inner = width - 2 * m.margin;
  m.at_1_5 = steps(1.5f, m.s);
  m.at_6_5 = steps(6.5f, m.s);
  m.at_7 = steps(7.0f, m.s);
  m.at_8_5 = steps(8.5f, m.s);
  m.at_10 = steps(10.0f, m.s);
  m.at_10_25 = steps(10.25f, m.s);
  m.at_10_75 = steps(10.75f, m.s);
  m.at_11 = steps(11.0f, m.s);
  // At least 1, so that no row has a height of 0 even in a tiny window. The diameter below has no
  // such floor and may be 0.
  m.row_unit = std::max<std::size_t>(1, m.at_1_5);
  m.diameter = m.at_1_5 / 2;
  m.radius = static_cast<float>(m.diameter) / 2.0f;
  return m;
}

// One row_unit for the first line plus 0.625 of it for each further one, the pitch draw_row uses:
// row_unit 40 with three lines gives 40 + 50 = 90. Zero lines count as one.
std::size_t ready_row_height(const ReadyMetrics& m, std::size_t lines) noexcept {
  const float extra = 0.625f * static_cast<float>(m.row_unit) * static_cast<float>(lines > 0 ? lines - 1 : 0);
  return m.row_unit + static_cast<std::size_t>(std::lround(extra));
}

std::int64_t ready_scroll_limit(const ReadyMetrics& m, float pill_rows_height, std::size_t rows_height) noexcept {
  // Rounded just as draw_ready_screen rounds it to place the first row, so limit and painting
  // agree on where the list begins.
  const std::int64_t pills = std::max<std::int64_t>(0, std::lround(pill_rows_height));
  // Two row_units are left free below the last row. With at_11 = 360, pills 60, row_unit 49 and
  // rows of 490 the total is 1008, so a window 704 high scrolls by up to 304. Content that fits
  // gives 0.
  const auto total = static_cast<std::int64_t>(m.at_11) + pills + 2 * static_cast<std::int64_t>(m.row_unit) +
                     static_cast<std::int64_t>(rows_height);
  return std::max<std::int64_t>(0, total - static_cast<std::int64_t>(m.height));
}

const WrapCache::Lines& WrapCache::lines(vimra::text::TextRenderer& renderer, const std::string& text, float size,
                                         std::uint16_t weight, float width) {
  // Text, size, weight and width together decide the line breaks. The colour does not, so
  // wrap_text below gets 0 for it and differently coloured names share an entry.
  auto key = std::make_tuple(text, size, weight, width);
  const auto it = cache_.find(key);
  if (it != cache_.end()) return it->second;
  // A window resize leaves every old width behind: start again past a bound.
  if (cache_.size() >= 8192) cache_.clear();
  ++wraps_;
  Lines wrapped = wrap_text(renderer, text, oxanium_style(size, 0, weight), width);
  return cache_.emplace(std::move(key), std::move(wrapped)).first->second;
}

// Draws one frame and also updates the state: it sets ready_scroll_max, pulls ready_scroll into
// range, and leaves ready_view.relayout set when the pill height changed during this pass.
void draw_ready_screen(QorvatApp& app, vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                       vimra::host::HitMask* mask, const PixelRect& clip, float zoom, HitId pressed) {
  if (canvas.empty()) return;
  // A mask of another size cannot be matched to the canvas pixel by pixel, so the frame is drawn
  // without writing hit ids.
  if (mask != nullptr && (mask->width() != canvas.width() || mask->height() != canvas.height())) mask = nullptr;
  const ReadyMetrics m = ready_metrics(canvas.width(), canvas.height(), zoom);
  app.ready_view.relayout = false;

  // In "New atom" mode the box's text does not filter the list.
  const std::string search = app.search_box && !app.new_atom_mode ? app.search_box->text() : std::string();
  const auto tab = static_cast<ListTab>(std::min<std::uint8_t>(app.list_filter, 3));
  std::vector<ListSortKey> keys;
  const std::vector<ListEntry> entries = ready_list_items(app, tab, search, &keys);

  const float name_size = static_cast<float>(m.row_unit) / 2.0f;
  const float e = m.radius;
  // Names start 3e right of the margin, past the picture, and stop e / 2 before the right margin:
  // at width 704 with e = 12 that is 616 − 124 − 6 = 486. A narrow window could make this
  // negative, so it is held at one row_unit or more.
  const float wrap_width = std::max(static_cast<float>(m.row_unit),
                                    static_cast<float>(m.width - m.margin) - (static_cast<float>(m.margin) + 3.0f * e) -
                                        e / 2.0f);
  std::vector<Row> rows;
  rows.reserve(entries.size());
  std::size_t rows_height = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Row row{entries[i], i < keys.size() ? keys[i].quiet : true, {}, false, nullptr, 0};
    if (row.entry.kind == ListKind::contact) {
      const types::Contact& c = app.contacts[row.entry.index];
      row.pending = contact_name_pending(c);
      row.name = take_chars(shown_contact_name(c), kReadyNameChars);
    } else {
      row.name = take_chars(group_display_name(app.molecules[row.entry.index]), kReadyNameChars);
    }
    // Wrapped at weight 700 although quiet rows are drawn at 500. The line breaks and row height
    // therefore stay the same when a row becomes unread or is hovered.
    row.lines = &app.ready_view.names.lines(renderer, row.name, name_size, 700, wrap_width);
    row.height = ready_row_height(m, row.lines->size());
    rows_height += row.height;
    rows.push_back(std::move(row));
  }

  // The pills are measured before the limit, so the first frame has it right.
  const std::vector<PillItem> pills = pill_items(app);
  note_pills_height(app, pills_height(renderer, m, pills));
  app.ready_scroll_max = ready_scroll_limit(m, app.ready_view.pill_rows_height, rows_height);
  // The list may have become shorter since the last frame: a scroll of 400 with a new limit of 304
  // becomes 304. This must come before Drawing copies the value.
  app.ready_scroll = std::clamp<std::int64_t>(app.ready_scroll, 0, app.ready_scroll_max);
  const Drawing d{app, canvas, renderer, mask, clip, m, static_cast<float>(app.ready_scroll)};

  draw_header(d);
  draw_pills(d, pills, pressed);
  const std::optional<types::Id32> own = types::party_id(app.identity, false);
  float top = static_cast<float>(m.at_11) + static_cast<float>(std::lround(app.ready_view.pill_rows_height)) - d.scroll;
  const auto height = static_cast<float>(m.height);
  for (const Row& row : rows) {
    const float h = static_cast<float>(row.height);
    // Rows wholly above or below the window are skipped, but top still advances past them, so the
    // visible ones keep their places.
    if (top < height && top + h >= 1.0f) draw_row(d, row, top, pressed, own);
    top += h;
  }
}

}  // namespace qorvat::ui
