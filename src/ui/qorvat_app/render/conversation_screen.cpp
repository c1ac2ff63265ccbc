/*
 * Paints one frame of the open conversation into a canvas and, when given one, a hit mask. A
 * preparation step first refreshes the group title, offer notes and reaction list kept in the
 * app's conversation screen state, and the frame then reads them. The frame measures the header,
 * wraps the visible rows through a layout cache, sums their heights for the scroll range, and
 * draws from the newest row upward, ending with the header if the rows leave room. Pieces meant to
 * sit in front are painted before those behind them. Chip row count and details height are carried
 * from one frame to the next, so a change in either asks for another redraw.
 */
#include "qorvat/ui/qorvat_app/render/conversation_screen.hpp"

#include <algorithm>
#include <cmath>

#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/driver/hit_blocks.hpp"
#include "qorvat/ui/qorvat_app/link_colours.hpp"
#include "qorvat/ui/qorvat_app/messaging.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/tick_steps.hpp"
#include "qorvat/ui/qorvat_app/render/avatar_disc.hpp"
#include "qorvat/ui/qorvat_app/render/colours/party_colour.hpp"
#include "qorvat/ui/qorvat_app/render/call_screen.hpp"
#include "qorvat/ui/qorvat_app/render/composer_band.hpp"
#include "qorvat/ui/qorvat_app/render/row_media_frame.hpp"
#include "qorvat/ui/qorvat_app/render/contact_list.hpp"
#include "qorvat/ui/qorvat_app/render/contact_panel.hpp"
#include "qorvat/ui/qorvat_app/render/drawn_marks.hpp"
#include "qorvat/ui/qorvat_app/render/recent_reactions.hpp"
#include "qorvat/ui/qorvat_app/render/row_content.hpp"
#include "qorvat/ui/qorvat_app/render/row_details.hpp"
#include "qorvat/ui/qorvat_app/render/screen_facts.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "qorvat/ui/avatar/seeded_noise.hpp"
#include "qxd/orven_time.hpp"
#include "vimra/paint/colour.hpp"
#include "vimra/paint/fill.hpp"
#include "vimra/paint/shape.hpp"
#include "vimra/text/renderer.hpp"
#include "vimra/widgets/button.hpp"

namespace qorvat::ui {
namespace {

using text::ui_key;
using text::ui_text;
using vimra::host::HitId;
using vimra::host::kNoHit;
using vimra::paint::PixelRect;

constexpr std::uint32_t kQuietTitle = 0xFF4B4B4Bu;
// Black at alpha 0x20 of 0xFF, used for the line under a row and for the shade behind the active
// row's text and details.
constexpr std::uint32_t kConvHairline = 0x20000000u;
constexpr float kConvPendingSlant = 0.2126f;
// The length quote_text cuts to; the leading mark and the ellipsis come on top of it.
constexpr std::size_t kQuoteChars = 48;
// The reactions offered take hit ids base + 0 to base + 8, and the "+" chip is fixed at base + 9.
// A larger value here would make a reaction share the id of "+".
constexpr std::size_t kQuickReactions = 9;

// Replaces the top byte and keeps the colour bytes: 0xFF4B4B4B with alpha 0x7F becomes 0x7F4B4B4B.
// The old alpha is dropped, not multiplied.
std::uint32_t conv_alpha(std::uint32_t c, std::uint32_t alpha) { return (alpha << 24) | (c & 0x00FFFFFFu); }

// Floors instead of truncating, so -0.5 becomes -1 and not 0, and edges step evenly across zero.
// NaN and infinity become 0 because casting them to an integer is undefined.
std::int64_t conv_px(float v) { return std::isfinite(v) ? static_cast<std::int64_t>(std::floor(v)) : 0; }

// The rectangle cut to the canvas and to `clip`.
PixelRect list_band(const PixelRect& clip, float y0, float y1) {
  // Only the y edges are narrowed; the x edges stay those of `clip`. The top is floored and the
  // bottom is rounded up so partly covered pixel rows count: 10.4 to 20.2 gives min_y 10 and max_y
  // 21. Negative edges become 0 before the cast to an unsigned type.
  PixelRect r = clip;
  r.min_y = std::max<std::size_t>(r.min_y, static_cast<std::size_t>(std::max<std::int64_t>(0, conv_px(y0))));
  r.max_y = std::min<std::size_t>(r.max_y, static_cast<std::size_t>(std::max<std::int64_t>(0, conv_px(std::ceil(y1)))));
  return r;
}

vimra::text::TextStyle conv_style(std::string_view family, float size, std::uint32_t colour, std::uint16_t weight) {
  vimra::text::TextStyle s;
  s.family = family;
  s.size = size;
  s.colour = colour;
  s.weight = weight;
  return s;
}

// A missing base must stay kNoHit. Adding `i` to it would yield an id that looks real.
HitId conv_id(HitId base, std::size_t i) { return base == kNoHit ? kNoHit : static_cast<HitId>(base + i); }

// The open conversation, and the contact it belongs to when it has one.
struct OpenConv {
  // Both pointers reach into vectors owned by the app, so they hold only while those vectors are
  // unchanged. They are looked up separately, and either can be null without the other.
  conversation::Conversation* conv = nullptr;
  const types::Contact* contact = nullptr;
  std::optional<types::Id32> own;
  bool remote = false;     // someone else takes part
  bool molecule = false;   // a group conversation
};

// Matches the open token against the conversations, then asks for the contact. With a contact,
// `remote` needs a known own id and at least one other participant. Without one, the conversation
// counts as remote only if its token is the id of a known molecule. With nothing open, the
// defaults come back: null pointers and false flags.
OpenConv open_conversation(QorvatApp& app) {
  OpenConv o;
  if (!app.open_conversation) return o;
  const auto conv = std::ranges::find(app.conversations, *app.open_conversation, &conversation::Conversation::token);
  if (conv != app.conversations.end()) o.conv = &*conv;
  if (const std::optional<std::size_t> i = current_contact_index(app); i && *i < app.contacts.size()) {
    o.contact = &app.contacts[*i];
    o.own = types::party_id(app.identity, o.contact->sibling);
    o.remote = o.own && types::remote_participant_count(*o.contact, *o.own) != 0;
  } else {
    o.own = types::party_id(app.identity, false);
    o.molecule = std::ranges::find(app.molecules, *app.open_conversation, &groups::Molecule::group_id) !=
                 app.molecules.end();
    o.remote = o.molecule;
  }
  return o;
}

// A contact's colour comes from the pair of identity key and own id, a group's from the
// conversation token alone. A conversation with nobody else in it, or a group whose conversation
// record was not found, stays grey.
std::uint32_t title_colour(const OpenConv& o) {
  if (!o.remote) return kQuietTitle;
  if (o.contact != nullptr && o.own) {
    return party_colour(party_colour_key(o.contact->identity_key, *o.own));
  }
  if (o.molecule && o.conv != nullptr) return party_colour(o.conv->token);
  return kQuietTitle;
}

struct ConvHeader {
  std::vector<std::string> title;
  std::uint32_t title_colour = kQuietTitle;
  bool oblique = false;
  std::vector<std::string> status;
  std::uint32_t status_colour = 0;
  // Diameter of the avatar disc in pixels; 0 means that no disc is drawn.
  float a = 0;
  float height = 0;
};

// Measures the header without drawing it, because its height is part of the scroll range and has
// to be known before a row is placed. draw_conv_header later steps through the same distances.
ConvHeader build_header(QorvatApp& app, const OpenConv& o, vimra::text::TextRenderer& renderer, float w, float k) {
  ConvHeader h;
  // The disc is limited by text scale and by width, whichever is smaller. With k = 20 and w = 400
  // that is min(130 - 30, 400 - 100) = 100. A very narrow canvas could make the result negative,
  // hence the clamp on the next line.
  const float a = std::min(std::floor(6.5f * k) - std::floor(1.5f * k), w - 2.0f * std::floor(w / 8.0f));
  h.a = std::max(0.0f, a);
  std::string title;
  // The first match wins: the device name for a sibling during a live session, then the published
  // name, then the prepared group line when there is no contact, and last a slanted placeholder. A
  // sibling without a live session falls through to its published name.
  if (o.contact != nullptr && o.contact->sibling && app.live_session) {
    title = fleet_device_name(o.contact->pubkey.value_or(o.contact->id), o.contact->identity_key,
                              app.settings ? &*app.settings : nullptr);
  } else if (o.contact != nullptr && !o.contact->published_name.empty()) {
    title = o.contact->published_name;
  } else if (o.contact == nullptr && app.conversation_screen.molecule_line) {
    title = *app.conversation_screen.molecule_line;
  } else {
    title = ui_text(ui_key<260>()).to_string();
    h.oblique = true;
  }
  for (const std::string_view line : text_lines(title)) h.title.emplace_back(line);
  // There must be at least one title line. The height below subtracts 1 from an unsigned size,
  // which would wrap to a huge number for an empty list.
  if (h.title.empty()) h.title.emplace_back();
  h.title_colour = title_colour(o);
  if (o.contact != nullptr) {
    std::string status;
    // Only one status shows, and the order sets its rank: a superseded identity hides an ended
    // one, and either hides the ceremony progress. The progress itself appears only with a remote
    // party and while the chain is not woven.
    if (o.contact->identity_superseded) {
      status = ui_text(ui_key<171>()).to_string();
      h.status_colour = theme::kEmphasis;
    } else if (o.contact->identity_ended) {
      status = ui_text(ui_key<172>()).to_string();
      h.status_colour = theme::kMuted;
    } else if (o.remote && !o.contact->chain_woven) {
      status = "CLUTCH: " + ceremony_status_text(*o.contact);
      h.status_colour = o.contact->trust_level == 2 ? theme::kAccent : theme::kActionText;
    }
    if (!status.empty()) {
      h.status = wrap_text(renderer, status, oxanium_style(0.6f * k, h.status_colour, 500), 0.92f * w);
    }
  }
  // With k = 20, a disc of 100 and one title line this gives 100 + 60 = 160. A second title line
  // adds 18, and a single status line adds 5 + 15 = 20.
  h.height = h.a + 3.0f * k + static_cast<float>(h.title.size() - 1) * 0.9f * k;
  if (!h.status.empty()) h.height += 0.25f * k + static_cast<float>(h.status.size()) * 0.75f * k;
  return h;
}

// What one frame of the screen works with.
struct ConvFrame {
  QorvatApp& app;
  vimra::paint::Canvas& canvas;
  vimra::text::TextRenderer& renderer;
  // Null when the caller wants no hit areas or passed a mask of another size than the canvas.
  // Drawing goes on without it, so a direct write to the mask needs a null check first.
  vimra::host::HitMask* mask;
  PixelRect clip;
  float w = 0, h = 0, zoom = 1;
  ConversationUnits m;
  HitId pressed = kNoHit;
  float top = 0;  // the first y under the window chrome
  float list_top = 0, list_bottom = 0;
  OpenConv open;
};

// Works upward from `bottom`, the top edge of the highest row: status lines from last to first,
// then title lines from last to first, then the disc.
void draw_conv_header(ConvFrame& f, const ConvHeader& hd, float bottom) {
  const float k = f.m.k, cx = f.w / 2.0f;
  float y = bottom - 0.2f * k;
  const float step = 0.75f * k;
  if (!hd.status.empty()) {
    const vimra::text::TextStyle s = oxanium_style(0.6f * k, hd.status_colour, 500);
    // The test compares before it decrements, so the unsigned index ends cleanly at 0 and an empty
    // list runs no pass.
    for (std::size_t i = hd.status.size(); i-- > 0;) {
      f.renderer.draw_run(f.canvas, hd.status[i], s, list_band(f.clip, f.list_top, f.list_bottom), cx, y - 0.5f * step);
      y -= step;
    }
    y -= 0.25f * k;
  }
  vimra::text::TextStyle s = oxanium_style(1.2f * k, hd.title_colour, 600);
  if (hd.oblique) s.slant = kConvPendingSlant;
  float centre = y;
  for (std::size_t i = hd.title.size(); i-- > 0;) {
    f.renderer.draw_run(f.canvas, hd.title[i], s, list_band(f.clip, f.list_top, f.list_bottom), cx, centre);
    // The step is taken only between lines, which leaves `centre` on the first title line. The
    // disc is placed from there: with k = 20 and a disc of 100, its centre lies 24 + 50 = 74
    // pixels higher.
    if (i > 0) centre -= 0.9f * k;
  }
  const float cy = centre - 1.2f * k - hd.a / 2.0f;
  const float r = hd.a / 2.0f;
  // Leaves before a picture is requested when the disc has no size or lies wholly above the list.
  if (r <= 0.0f || cy + r < f.list_top) return;
  const auto side = static_cast<std::size_t>(std::max(1.0f, hd.a));
  const types::Contact* c = f.open.contact;
  const base::Bytes& picture =
      picture_for(f.app.conversation_screen.header_avatar, c != nullptr && c->avatar ? &*c->avatar : nullptr,
                  c != nullptr ? noise_seed(c->identity_key) : 0, side);
  const PixelRect list = list_band(f.clip, f.list_top, f.list_bottom);
  // The disc piece draws without a clip: a disc cut by the list's edges waits.
  if (cy - r < f.list_top || cy + r > f.list_bottom) return;
  draw_avatar_disc(f.canvas, picture, side, cx, cy, r);
  const std::uint32_t ring =
      c != nullptr ? contact_link_colour(f.app.contacts, *c, f.open.remote) : theme::kLinkOffline;
  vimra::paint::fill_circle(f.canvas, ring, list, cx, cy, avatar_ring_radius(r));
}

void draw_back_cell(ConvFrame& f) {
  QorvatApp& app = f.app;
  const HitId id = app.blocks.panel_back_hit;
  const float size = 0.575f * f.m.k;
  // The kNoHit test matters because `pressed` is kNoHit while nothing is held. Without it a cell
  // with no id would look pressed the whole time.
  const bool held = id != kNoHit && f.pressed == id;
  // Hover counts only while nothing is pressed, so holding another control does not also embolden
  // this one.
  const bool bold = held || (f.pressed == kNoHit && id != kNoHit && app.hovered_hit == id);
  const std::string label = ui_text(ui_key<170>()).to_string();
  const vimra::text::TextStyle s = oxanium_style(size, theme::kInk, bold ? 700 : 500);
  const float width = f.renderer.measure(label, s);
  f.renderer.draw(f.canvas, label, s, f.clip, f.m.k, f.top);
  if (held) {
    const std::array<std::string, 1> lines = {label};
    draw_lines_glow(f.canvas, f.renderer, f.clip, lines, f.top - size, 2.0f * size, f.m.k, 0.0f, size, 700);
  }
  if (f.mask != nullptr && id != kNoHit) {
    // The target is larger than the word: it starts at the canvas edge and includes a margin of k
    // on both sides. With k = 20 and a label 50 wide it is 90 pixels wide, and it reaches one font
    // size above and below the text's centre.
    vimra::host::fill_hit_rect(*f.mask, 0, conv_px(f.top - size), conv_px(f.m.k + width + f.m.k), conv_px(f.top + size), id);
  }
}

// The rows' shared facts for one frame.
struct RowsFrame {
  // A view of the conversation's own rows, not a copy, so the rows must not change while the frame
  // is drawn.
  std::span<const MessageRow> rows;
  // Indices into `rows`, oldest position first as the drawing code uses them. The cached lines and
  // the row heights are indexed by position in this list, not by row index, and mixing the two
  // picks the wrong row.
  std::vector<std::size_t> visible;
  EditIndex edits;
  ReactionIndex reactions;
  std::map<std::int64_t, std::size_t> companions;
  std::map<std::int64_t, CallLanes> lanes;
  // An index into `rows`, not a position in `visible`.
  std::optional<std::size_t> active;
  RowCaches caches;
  std::uint32_t title_colour = kQuietTitle;
};

// The sources are tried in order: the edited text, an offer note for a control row, the call
// summary, then the row's own body. Edits and notes are matched on time and direction together, so
// rows from the two sides with the same timestamp stay apart. Wrapping and quoting both use this
// result, so a quote shows the edited wording.
std::string display_text(const QorvatApp& app, const RowsFrame& rf, std::size_t index) {
  const MessageRow& row = rf.rows[index];
  if (const auto e = rf.edits.find({row.timestamp, row.is_outgoing}); e != rf.edits.end()) return e->second.text;
  if (row.control) {
    for (const BondOfferNote& note : app.conversation_screen.bond_offer_notes) {
      if (note.offer_time == row.timestamp && note.mine == row.is_outgoing) return note.text;
    }
  }
  if (is_call_row(row)) return call_row_text(row.wave_out, row.wave_secs);
  return row_body_text(rf.caches, row, index, {});
}

bool row_carries_wave(const MessageRow& row) { return recording_marker(row) == 1; }

// Wrapping and drawing must both take their style from here; a different family or size would
// break the measured line widths. Wrapping passes colour 0, since it only needs the widths.
vimra::text::TextStyle row_style(const MessageRow& row, float t, std::uint32_t colour) {
  return conv_style(row_carries_wave(row) ? "Oxanium" : "Open Sans", t, colour, 500);
}

// An entry whose texts are empty counts as no reaction and takes no line. Measuring and drawing
// share this test, which keeps the row's height in step with what is painted.
bool has_reaction(const RowsFrame& rf, std::int64_t time) {
  const auto it = rf.reactions.find(time);
  if (it == rf.reactions.end()) return false;
  const auto shown = [](const std::optional<TimedText>& r) { return r && !r->text.empty(); };
  return shown(it->second.theirs) || shown(it->second.mine);
}

// Also guards the author: draw_message_row dereferences `row.author` only after this returned
// true.
bool sender_label_shown(const ConvFrame& f, const MessageRow& row) {
  return f.open.molecule && row.author && !row.is_outgoing;
}

// The lines a row adds beyond its first display line.
float extra_height(const ConvFrame& f, const RowsFrame& rf, const MessageRow& row, std::size_t display_lines) {
  // Mirrors the upward steps in draw_message_row, so a line added there needs its height added
  // here. A reply of two text lines with a reaction comes to 1 + 1 + 1 = 3 extra lines, plus what
  // its media needs. The test for zero lines avoids wrapping the unsigned count.
  const float l = f.m.line;
  float e = static_cast<float>(display_lines > 0 ? display_lines - 1 : 0) * l;
  if (row.ref_kind == kReplyRow) e += l;
  if (sender_label_shown(f, row)) e += l;
  if (has_reaction(rf, row.timestamp)) e += l;
  e += static_cast<float>(row_media_lines(row, f.app.conversation_screen.seams.blob_state)) * l;
  return e;
}

// Leaves exactly one entry per visible row, in the order of `visible`; the height pass and the row
// drawing index the cache by that position without a bounds check. Storing the key first marks the
// cache as belonging to this frame's inputs.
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

std::uint32_t row_colour(const ConvFrame& f, const RowsFrame& rf, const MessageRow& row) {
  // An undelivered outgoing row uses the same grey at alpha 0x3F, about a quarter of full
  // strength, until `delivered` is set.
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
  // The text is a view into `line` and the pointer refers to an entry of `links`, so pieces live
  // no longer than this call. A null link marks plain text.
  struct Piece {
    std::string_view text;
    const LinkSegment* link;
  };
  std::vector<Piece> pieces;
  const std::size_t end = line_start + line.size();
  std::size_t at = line_start;
  // Link offsets count from the start of the row's text, so they are cut to this line's range. For
  // a line covering 10 to 30 and a link from 25 to 40, the pieces are plain 10 to 25 and link 25
  // to 30; the next line picks up the rest. This relies on links being sorted and not overlapping,
  // as row_link_segments returns them.
  for (const LinkSegment& s : links) {
    if (s.end <= at || s.start >= end) continue;
    const std::size_t a = std::max(s.start, at), b = std::min(s.end, end);
    if (a > at) pieces.push_back({std::string_view(line).substr(at - line_start, a - at), nullptr});
    pieces.push_back({std::string_view(line).substr(a - line_start, b - a), &s});
    at = b;
  }
  if (at < end) pieces.push_back({std::string_view(line).substr(at - line_start), nullptr});
  // The widths are gathered before any drawing because a right-aligned line starts at the right
  // margin minus the total.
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
      // The underline is held at the list's bottom edge when it would fall below it, and is left
      // out when it lies above the list.
      const float under = std::min(centre + 0.55f * t, f.list_bottom);
      if (under >= f.list_top) {
        vimra::paint::fill_rect_under(f.canvas, conv_px(x), conv_px(under), static_cast<std::size_t>(std::max(1.0f, widths[i])),
                                      static_cast<std::size_t>(thick), theme::kLive, list);
      }
      if (!f.app.conversation_screen.pending_link) {
        // The span is the left, top, right and bottom edge followed by the target. A link wrapped
        // over two lines records two spans with the same target.
        f.app.conversation_screen.link_spans.push_back(
            {x, centre - 0.6f * t, x + widths[i], centre + 0.7f * t, p.link->url});
      }
    }
    x += widths[i];
  }
}

// The details block, the chips and the quick reactions of the active row; the
// measures it used are kept for the next frame's list height.
struct ActiveBlock {
  float below = 0;  // from the text's last line down to the reference line
  float details = 0;
};

// Uses the chip row count and details height stored by an earlier draw, because the row's height
// is needed before its chips and details are laid out. With u = 20 and three chip rows, `below` is
// 50 + 2 × 24.3 = 98.6. The factor 1.35 × 0.9 × u must equal the pitch in draw_action_chips, or
// chips and text drift into each other.
ActiveBlock active_block(const ConvFrame& f) {
  const ConversationScreen& v = f.app.conversation_screen;
  const float u = f.m.u;
  return {2.5f * u + static_cast<float>(v.chip_rows > 0 ? v.chip_rows - 1 : 0) * 1.35f * 0.9f * u, v.details_height};
}

DetailsFacts details_facts(const ConvFrame& f, const RowsFrame& rf, const MessageRow& row) {
  QorvatApp& app = f.app;
  DetailsFacts facts;
  facts.now = qxd::OrvenTime::now(app.clock());
  facts.edited = rf.edits.contains({row.timestamp, row.is_outgoing});
  // Earlier versions are collected only for an edited row and only with chat history switched on;
  // otherwise the details merely say that the row was edited.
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
    // The companion is the recording row tied to this call. Its file is read directly, so this
    // relies on the companion map naming only rows that have one. State 1 from the blob lookup is
    // what counts as here, and export is offered on the same condition.
    if (const auto comp = rf.companions.find(row.timestamp); comp != rf.companions.end()) {
      const MessageRow& rec = rf.rows[comp->second];
      c.has_companion = true;
      c.companion_here = rf.caches.blob_state && rf.caches.blob_state(rec.file->file_hash) == 1;
      c.companion_exportable = c.companion_here;
    }
  }
  c.direct_path = f.open.contact != nullptr && (f.open.contact->ip || !f.open.contact->devices.empty());
  c.export_chooser_open = v.export_chooser == row.timestamp;
  c.copied_flash = v.copied_flash;
  // Time and direction together identify the row, so a row from the other side with the same time
  // does not show as being deleted.
  c.deleting = v.pending_delete && v.pending_delete->time == row.timestamp && v.pending_delete->mine == row.is_outgoing;
  if (row.file && rf.caches.blob_state) c.blob_state = rf.caches.blob_state(row.file->file_hash);
  return c;
}

// The frame is const here, yet painting still works: the canvas and renderer are references and
// the mask is a pointer, and const on the frame does not reach through them.
void paint_chip(const ConvFrame& f, float left, float top, float width, float height, std::string_view label,
                std::string_view family, std::uint32_t colour, HitId id) {
  const theme::ButtonColours faces{true, chip_face(colour), chip_second_face(colour)};
  paint_chip_button(f.canvas, f.renderer, f.mask, {left, top, width, height}, label, family, id, faces, f.app, f.pressed,
                    true);
}

// The chips from x = K, wrapping before W − K; the first row on top, the last
// centred at `lowest`. Returns the number of chip rows.
std::size_t draw_action_chips(const ConvFrame& f, std::span<const ActionChip> chips, float lowest) {
  // Runs in two passes. A chip's height on screen depends on how many rows follow its own, which
  // is known only once every chip has been placed.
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
    // The first chip of a row is kept even if it is wider than the space, so an oversized chip
    // never leaves an empty row before it.
    if (x > f.m.k && x + w > f.w - f.m.k) {
      ++row;
      x = f.m.k;
    }
    placed.push_back({x, w, row});
    x += w + gap;
  }
  // An empty chip list still reports one row.
  const std::size_t rows = row + 1;
  for (std::size_t i = 0; i < chips.size(); ++i) {
    // With three rows, a pitch of 24.3 and `lowest` at 300, the first row is centred at 251.4 and
    // the last at 300.
    const float centre = lowest - static_cast<float>(rows - 1 - placed[i].row) * pitch;
    // A chip that would cross a list edge is skipped whole, hit area included. It still counts in
    // the returned rows, so scrolling does not change the active row's height.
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
  // Given the width of the "+" chip as well as the reactions' widths, so the fit takes both into
  // account.
  const std::size_t n = quick_reactions_fitting(widths, plus, gap, f.m.k, f.w - f.m.k);
  std::string mine;
  if (const auto r = rf.reactions.find(row.timestamp); r != rf.reactions.end() && r->second.mine) {
    mine = r->second.mine->text;
  }
  const bool inside = centre - height / 2.0f >= f.list_top && centre + height / 2.0f <= f.list_bottom;
  const HitId base = f.app.blocks.reaction_hit_base;
  float x = f.m.k;
  v.quick_reactions.clear();
  for (std::size_t i = 0; i < n; ++i) {
    // Recorded even when the chips lie outside the list. Entry i belongs to hit id base + i, so
    // the order here must match the order of painting.
    v.quick_reactions.push_back(v.reactions[i]);
    const std::uint32_t colour = !mine.empty() && mine == v.reactions[i] ? theme::kAccent : theme::kAlert;
    if (inside) paint_chip(f, x, centre - height / 2.0f, widths[i], height, v.reactions[i], "Open Sans", colour, conv_id(base, i));
    x += widths[i] + gap;
  }
  // The offset is a fixed 9 and not `n`, so the id of "+" stays the same however many reactions
  // fit beside it.
  if (inside) paint_chip(f, x, centre - height / 2.0f, plus, height, "+", "Open Sans", theme::kAlert, conv_id(base, 9));
}

// Draws the row whose band ends at `bottom`; returns the band's top.
struct MediaRowPlace {
  // Canvas y values. `reference` lies half a unit above the bottom: the lowest text line is
  // centred there on a plain row, and the quick reactions on the active one.
  float top = 0, bottom = 0, reference = 0;
  bool right = false, active = false;
  std::uint32_t colour = 0;
};

// Collects what the media drawing needs for one row. Lanes and companion are set only when the row
// has an entry, and these pointers reach into the frame's own maps and rows. The app's services
// must be set by the time a row is drawn, as the playback is fetched through them.
void draw_media_band(ConvFrame& f, const RowsFrame& rf, const MessageRow& row, const MediaRowPlace& at) {
  RowMediaInputs in;
  in.conversation = f.open.conv != nullptr ? f.open.conv->token : conversation::Id32{};
  in.blob_state = f.app.conversation_screen.seams.blob_state;
  in.requested = &f.app.requested_blobs;
  in.delivered = &f.app.conversation_screen.delivered_blobs;
  if (const auto lanes = rf.lanes.find(row.timestamp); lanes != rf.lanes.end()) in.lanes = &lanes->second;
  if (const auto c = rf.companions.find(row.timestamp); c != rf.companions.end()) in.companion = &rf.rows[c->second];
  in.playback = f.app.services->call_screen().playback.get();
  in.identity = f.open.own.has_value();
  const RowMediaPlace place{f.canvas, f.renderer, list_band(f.clip, f.list_top, f.list_bottom), f.m.k, f.m.list_width,
                            f.m.line, f.m.t, f.zoom, at.top + 0.2f * f.m.line, at.reference, at.top, at.bottom,
                            at.right, at.active, at.colour, rf.title_colour};
  draw_row_media(f.app.row_media, place, in, row);
}

// `k` counts from the newest visible row, which is 0. The row is built from its bottom edge
// upward: chips, reaction line, text, quote, sender, details. The returned top is the bottom edge
// of the next older row.
float draw_message_row(ConvFrame& f, const RowsFrame& rf, std::size_t k, float bottom) {
  QorvatApp& app = f.app;
  ConversationScreen& v = app.conversation_screen;
  // With five visible rows, k = 0 picks position 4. The same position selects the wrapped lines
  // below, and `k` must be smaller than the number of visible rows.
  const std::size_t index = rf.visible[rf.visible.size() - 1 - k];
  const MessageRow& row = rf.rows[index];
  const std::vector<std::string>& lines = v.layout.lines[rf.visible.size() - 1 - k];
  const float t = f.m.t, u = f.m.u, l = f.m.line;
  const bool active = rf.active == index;
  const ActiveBlock block = active ? active_block(f) : ActiveBlock{};
  // Must come to the same sum as the height pass in draw_conversation_screen. If the two differ,
  // the rows no longer fill the scroll range computed there.
  const float height = u + extra_height(f, rf, row, lines.size()) + block.below + block.details;
  const float top = bottom - height;
  if (top > f.list_bottom) {
    // Below the list: not drawn, but its slot keeps the count from the bottom.
    if (k < kRowSlots) v.row_slots.push_back({row.timestamp, row.is_outgoing, row.ref_kind == kReplyRow, 0, 0});
    return top;
  }
  const PixelRect list = list_band(f.clip, f.list_top, f.list_bottom);
  // With nobody else taking part, incoming rows go to the right as well.
  const bool right = row.is_outgoing || !f.open.remote;
  const std::uint32_t colour = row_colour(f, rf, row);
  const float reference = bottom - 0.5f * u;
  float y = reference - block.below;  // the lowest text line's centre

  if (active) {
    draw_quick_reactions(f, rf, row, reference);
    const std::vector<ActionChip> chips =
        action_chips(row, chip_facts(f, rf, row), {app.blocks.row_action_hit_base, app.blocks.copy_row_hit});
    // Quick reactions sit on the reference line and the lowest chip row 1.4 units above it. With
    // one chip row the text's last line is 2.5 units up, leaving 1.1 units between those two
    // centres.
    const std::size_t rows = draw_action_chips(f, chips, reference - 1.4f * u);
    // This frame was measured with the old count. Storing the new one and asking for a redraw lets
    // the next frame reserve the right height; once the count is stable, no further redraw is
    // asked for here.
    if (rows != v.chip_rows) {
      v.chip_rows = rows;
      app.needs_redraw = true;
    }
  }
  if (has_reaction(rf, row.timestamp)) {
    // The lookup cannot throw, since has_reaction just found this entry.
    const RowReactions& r = rf.reactions.at(row.timestamp);
    const float size = 0.8f * t, gap = 0.6f * size;
    const std::string theirs = r.theirs ? r.theirs->text : std::string();
    const std::string mine = r.mine ? r.mine->text : std::string();
    const vimra::text::TextStyle their_style = conv_style("Open Sans", size, conv_alpha(rf.title_colour, 0x7F), 500);
    const vimra::text::TextStyle my_style = conv_style("Open Sans", size, 0x7F4B4B4Bu, 500);
    // The own reaction stays nearest the edge on right-hand rows and the other side's goes to its
    // left. Left-hand rows start with the other side's reaction instead.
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
  // Link offsets refer to `row.content`. Edited, control and file rows may display other text,
  // where those offsets would mark the wrong words, so they get no links.
  const bool own_text = !rf.edits.contains({row.timestamp, row.is_outgoing}) && !row.control && !row.file;
  const std::vector<LinkSegment> links =
      own_text ? row_link_segments(row.content, row.links) : std::vector<LinkSegment>{};
  // Each line's place in the text, found in order, so the link spans cut it.
  std::vector<std::size_t> starts(lines.size(), 0);
  std::size_t at = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Searching from the end of the previous line skips characters that wrapping left out. "hello
    // wide world" cut into "hello wide" and "world" gives starts 0 and 11. A line that is not
    // found keeps the current position, so later lines can still match.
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
    // The index handed to the callback refers to the same `rf.rows` passed in, which is why
    // display_text can take it unchanged.
    const std::string shown =
        "\u00BB " + quote_text(rf.rows, row.ref_ts, kQuoteChars, [&](std::size_t i) { return display_text(app, rf, i); });
    const std::uint32_t qc = row.is_outgoing ? 0x7F4B4B4Bu : conv_alpha(colour, 0x7F);
    const vimra::text::TextStyle qs = conv_style("Open Sans", t, qc, 500);
    const float x = right ? f.w - f.m.k - f.renderer.measure(shown, qs) : f.m.k;
    f.renderer.draw(f.canvas, shown, qs, list, x, y);
    // The quote's band, one line high, goes into the row slot below. Rows without a quote store 0
    // and 0.
    quote0 = y - 0.5f * l;
    quote1 = y + 0.5f * l;
  }
  if (sender_label_shown(f, row)) {
    y -= l;
    std::string name = ui_text(ui_key<260>()).to_string();
    // The loop does not stop at a match, so if several contacts share the identity key, the last
    // one with a published name supplies it.
    for (const types::Contact& c : app.contacts) {
      if (c.identity_key == *row.author && !c.published_name.empty()) name = c.published_name;
    }
    const vimra::text::TextStyle ls = oxanium_style(0.85f * t, colour, 700);
    const float x = right ? f.w - f.m.k - f.renderer.measure(name, ls) : f.m.k;
    f.renderer.draw(f.canvas, name, ls, list, x, y);
  }
  if (active) {
    const vimra::text::TextStyle ds = oxanium_style(0.75f * t, theme::kMuted, 500);
    const std::vector<std::string> details =
        wrap_text(f.renderer, details_text(row, details_facts(f, rf, row)), ds, f.m.list_width);
    const float step = 1.3f * 0.75f * t;
    float dy = std::min(y, text_top_line) - 1.1f * t;
    for (std::size_t i = details.size(); i-- > 0;) {
      f.renderer.draw(f.canvas, details[i], ds, list, f.m.k, dy);
      if (i > 0) dy -= step;
    }
    // With t = 10 a details line takes 9.75, so three lines give 29.25 + 4 = 33.25. Only a change
    // of more than half a pixel is stored, which keeps tiny rounding differences from asking for
    // redraws without end.
    const float d = static_cast<float>(details.size()) * step + 0.4f * t;
    if (std::abs(d - v.details_height) > 0.5f) {
      v.details_height = d;
      app.needs_redraw = true;
    }
    // The shade runs from the top of the first details line down to the lower edge of the row's
    // lowest text or reaction line, leaving the chips uncovered.
    const float under_top = dy - 0.5f * step, under_bottom = reference - block.below + 0.5f * l;
    if (under_bottom > under_top) {
      const PixelRect under = list_band(list, under_top, under_bottom);
      vimra::paint::fill_rect_under(f.canvas, 0, static_cast<std::int64_t>(under.min_y), static_cast<std::size_t>(f.w),
                                    under.height(), kConvHairline, list);
    }
  }
  draw_media_band(f, rf, row, {top, bottom, reference, right, active, colour});
  // A slot is pushed for every `k` below the limit in calling order, also for rows under the list,
  // so a slot's position equals the offset of its hit id.
  if (k < kRowSlots) {
    v.row_slots.push_back({row.timestamp, row.is_outgoing, row.ref_kind == kReplyRow, quote0, quote1});
  }
  // Whole pixels and at least one: zoom 2.6 gives 2, zoom 0.5 gives 1.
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

}  // namespace

// Two harmonic means, which lean toward the smaller value. For 400 × 800 at zoom 1, the first
// gives 533.3 / 32 = 16.7, and joined with 800 / 11 = 72.7 it makes k about 27.1, t about 16.8 and
// list_width about 345.8. However large the zoom, k stays below twice height / 11. Zero sizes and
// results that are not finite give k = 0.
ConversationUnits conversation_units(float width, float height, float zoom) noexcept {
  ConversationUnits m;
  const float base = width + height > 0.0f ? (2.0f * width * height / (width + height)) / 32.0f : 0.0f;
  const float a = base * zoom, b = height / 11.0f;
  m.k = a + b > 0.0f ? 2.0f * a * b / (a + b) : 0.0f;
  if (!std::isfinite(m.k)) m.k = 0;
  m.t = 0.62f * m.k;
  m.u = 1.6f * m.t;
  m.line = 1.25f * m.t;
  // Never narrower than one text size, so wrapping is not handed a negative width when the margins
  // exceed the canvas.
  m.list_width = std::max(width - 2.0f * m.k, m.t);
  return m;
}

std::vector<LinkSegment> row_link_segments(std::string_view text, std::span<const conversation::RowLink> links) {
  // True at the end of the text or at a byte that does not continue a UTF-8 character
  // (continuation bytes have the form 10xxxxxx). Links that would split a character are dropped.
  const auto boundary = [&](std::size_t i) {
    return i == text.size() || (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80);
  };
  std::vector<LinkSegment> out;
  for (const conversation::RowLink& link : links) {
    // The start is widened before the addition, so the sum is formed in size_t and compared with
    // the text's size in that type.
    const std::size_t start = link.start, end = static_cast<std::size_t>(link.start) + link.len;
    if (link.len == 0 || end > text.size() || !boundary(start) || !boundary(end)) continue;
    out.push_back({start, end, link.target});
  }
  // A stable sort keeps the given order for equal starts, so the link listed first wins the
  // overlap test below.
  std::ranges::stable_sort(out, {}, &LinkSegment::start);
  std::vector<LinkSegment> kept;
  for (LinkSegment& s : out) {
    // Links may touch but not overlap. From 0 to 5, 3 to 8 and 5 to 9, the second is dropped and
    // the other two stay.
    if (!kept.empty() && s.start < kept.back().end) continue;
    kept.push_back(std::move(s));
  }
  return kept;
}

// Takes the first row with the target time that is not deleted, carries no payload and is not an
// edit. `display` receives that row's index in `rows`. If none fits, the result is a lone ellipsis
// and `found`, which may be null, is left false.
std::string quote_text(std::span<const MessageRow> rows, std::int64_t target, std::size_t chars,
                       const std::function<std::string(std::size_t)>& display, bool* found) {
  if (found != nullptr) *found = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const MessageRow& r = rows[i];
    if (r.timestamp != target || r.deleted || has_payload(r) || r.ref_kind == kEditRow) continue;
    if (found != nullptr) *found = true;
    // Line breaks become a spaced middle dot so the quote stays on one line: "a", newline, "b"
    // turns into "a · b". This happens before the cut, so the added characters count toward the
    // limit.
    const std::string whole = replace_ascii_char(display(i), '\n', {' ', '\xC2', '\xB7', ' '});
    std::string cut = take_chars(whole, chars);
    if (cut.size() != whole.size()) cut += "\u2026";
    return cut;
  }
  return "\u2026";
}

// Adds up to 3.6 + lines units, plus one more when the address has a non-ASCII byte. With u = 20
// and two lines that is 112, or 132 with such a byte.
float link_sheet_height(std::string_view url, std::size_t lines, float u) noexcept {
  const bool ascii = std::ranges::none_of(url, [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; });
  return 1.4f * u + 1.4f * u + static_cast<float>(lines) * u + (ascii ? 0.0f : u) + 0.8f * u;
}

// Must run before the frame is drawn: the header reads `molecule_line`, the rows read the notes
// and the quick reactions read `reactions`. The reaction list is refreshed on any screen, while
// the other two are cleared first and refilled only for the conversation and contact panel
// screens.
void prepare_conversation_view(QorvatApp& app) {
  ConversationScreen& v = app.conversation_screen;
  v.reactions = app.settings ? reaction_list(*app.settings) : merge_reaction_lists({});
  v.molecule_line.reset();
  v.bond_offer_notes.clear();
  if (!app.screen.is(ScreenTag::conversation) && !app.screen.is(ScreenTag::contact_panel)) return;
  const OpenConv o = open_conversation(app);
  const auto members_of = [&app](const types::Id32& id) {
    const auto conv = std::ranges::find(app.conversations, id, &conversation::Conversation::token);
    return conv == app.conversations.end() ? std::vector<types::Id32>{} : conv->participants;
  };
  if (o.contact == nullptr && o.molecule && o.conv != nullptr) {
    // `m` is dereferenced without an end check below. That holds because `o.molecule` is true only
    // when a molecule with this same id was found.
    const auto m = std::ranges::find(app.molecules, o.conv->token, &groups::Molecule::group_id);
    const auto local = std::ranges::find(app.molecule_locals, o.conv->token,
                                         &std::pair<types::Id32, groups::MoleculeLocal>::first);
    const std::optional<types::Id32> own = app.identity.user_identity_seed ? o.own : std::nullopt;
    v.molecule_line = molecule_line(*m, o.conv->participants,
                                    local == app.molecule_locals.end() ? nullptr : &local->second, own);
  }
  if (o.contact == nullptr || o.conv == nullptr) return;
  BondOfferInputs in;
  const types::Contact& c = *o.contact;
  if (c.sibling && app.identity.user_identity_seed) {
    in.name = fleet_device_name(c.pubkey.value_or(c.id), c.identity_key, app.settings ? &*app.settings : nullptr);
  } else {
    in.name = c.published_name.empty() ? ui_text(ui_key<260>()).to_string() : c.published_name;
  }
  in.party = c.identity_key;
  in.identity_ended = c.identity_ended;
  in.name_reclaimed = c.identity_superseded;
  in.molecules = app.molecules;
  in.members_of = members_of;
  in.locals = app.molecule_locals;
  in.offers = app.bond_offers;
  in.snapshot = v.seams.offer_snapshot;
  in.is_bond_offer = v.seams.is_bond_offer;
  v.bond_offer_notes = bond_offer_notes(o.conv->rows, in);
}

void draw_conversation_screen(QorvatApp& app, vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                              vimra::host::HitMask* mask, const PixelRect& clip, const vimra::host::Viewport& viewport,
                              HitId pressed) {
  if (canvas.empty()) return;
  // Ids written to a mask of another size would land at the wrong places, so a mismatched mask is
  // treated as none.
  if (mask != nullptr && (mask->width() != canvas.width() || mask->height() != canvas.height())) mask = nullptr;
  ConversationScreen& v = app.conversation_screen;
  start_row_media_frame(app);
  // Cleared before the image viewer can return early, so no row slots or link spans of an earlier
  // frame survive behind it.
  v.row_slots.clear();
  v.link_spans.clear();
  v.quick_reactions.clear();
  v.row_heights.clear();
  ConvFrame f{app, canvas, renderer, mask, clip};
  f.w = static_cast<float>(canvas.width());
  f.h = static_cast<float>(canvas.height());
  f.zoom = viewport.zoom;
  f.m = conversation_units(f.w, f.h, viewport.zoom);
  f.pressed = pressed;
  f.top = vimra::host::layout_unit_px(viewport.harmonic, viewport.zoom);
  f.open = open_conversation(app);
  const float k = f.m.k;

  if (app.image_viewer_open) {
    draw_image_viewer(app, canvas, renderer, mask, clip, f.m, f.top);
    return;
  }
  draw_back_cell(f);
  draw_header_call_controls(app, canvas, renderer, mask, clip, k, std::max(0.06f * f.h + k, 2.5f * k + 2.0f * f.top));
  f.list_top = f.top + k;
  const ComposerStack stack = composer_stack(app, f.open.conv, k, f.h);
  // Keeps the bottom from rising above the top when the composer takes up the space, which leaves
  // an empty list instead of a negative height.
  f.list_bottom = std::max(f.list_top, stack.list_bottom);
  if (app.status_notice) {
    const float size = 0.72f * k;
    const float y = std::min(f.list_bottom - 0.4f * size, f.h - size);
    renderer.draw_run(canvas, *app.status_notice, oxanium_style(size, theme::kAccent, 600), clip, f.w / 2.0f, y);
  }

  RowsFrame rf;
  const ConvHeader header = build_header(app, f.open, renderer, f.w, k);
  rf.title_colour = header.title_colour;
  const conversation::Id32 token = f.open.conv != nullptr ? f.open.conv->token : conversation::Id32{};
  // Without a conversation the row facts stay empty, and the later passes run over nothing while
  // header and composer are still handled.
  if (f.open.conv != nullptr) {
    rf.rows = f.open.conv->rows;
    rf.visible = visible_row_indices(rf.rows, v.row_filter, v.seams.is_bond_offer);
    rf.edits = collect_edits(rf.rows);
    rf.reactions = collect_reactions(rf.rows);
    rf.companions = collect_recording_companions(rf.rows, v.seams.blob_state);
    rf.lanes = collect_call_lanes(rf.rows);
    rf.active = active_row_index(rf.rows, rf.visible, token, v.marked_row, v.dismissed_row);
    rf.caches.conversation = f.open.conv;
    rf.caches.blob_state = v.seams.blob_state;
  }
  v.visible_rows = rf.visible.size();
  if (v.pending_delete) {
    // A pending delete keeps running only while its row is the active one. As soon as another row
    // or none is active, its progress is set to 1.
    const bool names_active = rf.active && v.pending_delete->time == rf.rows[*rf.active].timestamp &&
                              v.pending_delete->mine == rf.rows[*rf.active].is_outgoing;
    if (!names_active) v.pending_delete->progress = 1;
  }
  // The values that decide whether the rows are wrapped again. The row count also catches edits,
  // since an edit arrives as a row of its own. A new fact that changes wrapped text belongs in
  // this key too.
  RowLayoutKey key{rf.visible.size(), v.seams.image_entries ? v.seams.image_entries() : 0, std::nullopt,
                   rf.rows.size(), f.m.list_width, f.m.t, token, v.row_filter};
  if (rf.active) key.active = std::pair{rf.rows[*rf.active].timestamp, rf.rows[*rf.active].is_outgoing};
  if (v.layout.key != key) rebuild_layout(f, rf, key);

  float content = header.height;
  v.row_heights.assign(rf.visible.size(), 0.0f);
  for (std::size_t i = 0; i < rf.visible.size(); ++i) {
    const MessageRow& row = rf.rows[rf.visible[i]];
    v.row_heights[i] = f.m.u + extra_height(f, rf, row, v.layout.lines[i].size());
    content += v.row_heights[i];
  }
  if (rf.active) {
    // `active` is a row index, so it is first turned into a position in `visible` before its block
    // is added to that row's height.
    if (const auto at = std::ranges::find(rf.visible, *rf.active); at != rf.visible.end()) {
      const ActiveBlock b = active_block(f);
      content += b.below + b.details;
      v.row_heights[static_cast<std::size_t>(at - rf.visible.begin())] += b.below + b.details;
    }
  }
  v.visible_list_height = std::max(0.0f, f.list_bottom - f.list_top);
  // Content of 1500 in a list 600 high gives a range of 900; content that fits gives 0.
  app.conversation_scroll_max = std::max(0.0f, content - v.visible_list_height);
  // The offset springs back into range on its own; this frame draws it clamped.
  const ConversationView* view = open_view(app);
  const float scroll = std::clamp(view != nullptr ? view->scroll : 0.0f, 0.0f, app.conversation_scroll_max);

  // The sheet and the composer go in front of the rows.
  if (v.pending_link) draw_link_sheet(app, canvas, renderer, mask, clip, f.m, f.list_top, f.list_bottom, f.zoom, pressed);
  draw_composer_band(app, canvas, renderer, mask, clip, f.m, f.open.conv, f.open.remote, stack, v.visible_rows, pressed);

  // With the list from 50 to 650 and content of 1500, scroll 0 puts the newest row's bottom at
  // 650, and scroll 900 puts it at 1550, so the header's top meets 50. Content of only 200 starts
  // at 250 and so hangs from the top of the list.
  float bottom = std::min(f.list_top + content, f.list_bottom) + scroll;
  bool reached_top = true;
  for (std::size_t kk = 0; kk < rf.visible.size(); ++kk) {
    // The remaining rows are older and lie higher still, so drawing stops. `bottom` is then not
    // the header's edge, which is why the flag also holds the header back.
    if (bottom < f.list_top) {
      reached_top = false;
      break;
    }
    bottom = draw_message_row(f, rf, kk, bottom);
  }
  if (reached_top && bottom >= f.list_top) draw_conv_header(f, header, bottom);
  if (f.open.contact != nullptr) hand_recording_fetches(app, f.open.contact->id);
  if (f.open.molecule && f.open.contact == nullptr) {
    renderer.draw_run(canvas, "Molecule messages arrive in the next build", oxanium_style(0.55f * k, theme::kMuted, 500),
                      clip, f.w / 2.0f, f.h - 0.8f * k - 0.9f * k);
  }
}

}  // namespace qorvat::ui
