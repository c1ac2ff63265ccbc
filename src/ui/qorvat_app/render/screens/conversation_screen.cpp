/*
 * Draws the open conversation and prepares the texts it needs. prepare_conversation_view stores
 * names, notices and offer notes in app.conversation_screen, and draw_conversation_screen reads
 * them from there. A draw resolves the conversation, fixes the list's top and bottom, collects
 * facts about the rows, rebuilds the line layout only when its key has changed, and then derives
 * heights and the scroll range. Painting goes front to back: sheet and composer first, then the
 * rows from the bottom up, and the header above them last. conversation_units supplies the lengths
 * the parts are measured in.
 */
#include "qorvat/ui/qorvat_app/render/screens/conversation_screen.hpp"

#include <algorithm>
#include <cmath>

#include "qorvat/services/services.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/driver/hit_blocks.hpp"
#include "qorvat/ui/qorvat_app/link_colours.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/tick_steps.hpp"
#include "qorvat/ui/qorvat_app/render/rows/active_row_block.hpp"
#include "qorvat/ui/qorvat_app/render/panels/avatar_disc.hpp"
#include "qorvat/ui/qorvat_app/render/colours/party_colour.hpp"
#include "qorvat/ui/qorvat_app/render/screens/call_screen.hpp"
#include "qorvat/ui/qorvat_app/render/screens/composer_band.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_media_frame.hpp"
#include "qorvat/ui/qorvat_app/render/panels/contact_list.hpp"
#include "qorvat/ui/qorvat_app/render/panels/contact_panel.hpp"
#include "qorvat/ui/qorvat_app/render/screens/conversation_frame.hpp"
#include "qorvat/ui/qorvat_app/render/screens/conversation_viewers.hpp"
#include "qorvat/ui/qorvat_app/render/rows/message_rows.hpp"
#include "qorvat/ui/qorvat_app/render/rows/recent_reactions.hpp"
#include "qorvat/ui/qorvat_app/render/render_timer.hpp"
#include "qorvat/ui/qorvat_app/render/rows/row_content.hpp"
#include "qorvat/ui/qorvat_app/render/screen_facts.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "qorvat/ui/avatar/seeded_noise.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/wave/call_screen_slots.hpp"
#include "vimra/host/chrome_frame.hpp"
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

constexpr float kConvPendingSlant = 0.2126f;

OpenConv open_conversation(QorvatApp& app) {
  OpenConv o;
  // With nothing open the result stays empty. A token that matches no conversation leaves conv
  // null while the contact may still be set, so callers test each pointer. Both pointers lead into
  // the app's own containers and hold only until those change.
  if (!app.open_conversation) return o;
  const auto conv = std::ranges::find(app.conversations, *app.open_conversation, &conversation::Conversation::token);
  if (conv != app.conversations.end()) o.conv = &*conv;
  if (const std::optional<std::size_t> i = current_contact_index(app); i && *i < app.contacts.size()) {
    o.contact = &app.contacts[*i];
    o.own = types::party_id(app.identity, o.contact->sibling);
    // For a contact, remote needs a known own party id and at least one participant besides it.
    o.remote = o.own && types::remote_participant_count(*o.contact, *o.own) != 0;
  } else {
    o.own = types::party_id(app.identity, false);
    o.molecule = std::ranges::find(app.molecules, *app.open_conversation, &groups::MoleculeRoster::molecule_id) !=
                 app.molecules.end();
    // Without a contact, remote simply means that the token is the id of a known molecule.
    o.remote = o.molecule;
  }
  return o;
}

std::uint32_t title_colour(const OpenConv& o) {
  if (!o.remote) return kQuietTitle;
  if (o.contact != nullptr && o.own) {
    // The colour comes from the contact's key together with one's own party id; a molecule below
    // has its token instead.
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
  float a = 0;
  float height = 0;
};

ConvHeader build_header(QorvatApp& app, const OpenConv& o, vimra::text::TextRenderer& renderer, float w, float k) {
  ConvHeader h;
  // The avatar's side is limited by the row unit and by the window: with k = 20 and w = 400 it is
  // the smaller of 130 - 30 = 100 and 400 - 100 = 300. A very narrow window could make it
  // negative, hence the maximum with 0 below.
  const float a = std::min(std::floor(6.5f * k) - std::floor(1.5f * k), w - 2.0f * std::floor(w / 8.0f));
  h.a = std::max(0.0f, a);
  std::string title;
  // Names are tried in this order: a sibling's device name during a live session, the contact's
  // own name, the prepared molecule line, and last a slanted placeholder.
  if (o.contact != nullptr && o.contact->sibling && app.live_session) {
    title = fleet_device_name(o.contact->pubkey.value_or(o.contact->id), o.contact->identity_key,
                              app.settings ? &*app.settings : nullptr);
  } else if (o.contact != nullptr && !contact_name_pending(*o.contact)) {
    title = contact_display_name(*o.contact);
  } else if (o.contact == nullptr && app.conversation_screen.molecule_line) {
    title = *app.conversation_screen.molecule_line;
  } else {
    title = ui_text(ui_key<260>()).to_string();
    h.oblique = true;
  }
  for (const std::string_view line : text_lines(title)) h.title.emplace_back(line);
  // One empty line is needed even for an empty title, because the height below uses title.size() -
  // 1, which would wrap around at 0.
  if (h.title.empty()) h.title.emplace_back();
  h.title_colour = title_colour(o);
  if (o.contact != nullptr) {
    std::string status;
    // A superseded identity is reported before an ended one, and either hides the ceremony's
    // progress.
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
  // With k = 20, a = 100, one title line and two status lines the height is 160 + 35 = 195.
  // draw_conv_header walks through the same steps from below and leaves 1.0 * k free above the
  // disc, so a change to one spacing belongs in both places.
  h.height = h.a + 3.0f * k + static_cast<float>(h.title.size() - 1) * 0.9f * k;
  if (!h.status.empty()) h.height += 0.25f * k + static_cast<float>(h.status.size()) * 0.75f * k;
  return h;
}

void draw_conv_header(ConvFrame& f, const ConvHeader& hd, float bottom) {
  const float k = f.m.k, cx = f.w / 2.0f;
  float y = bottom - 0.2f * k;
  const float step = 0.75f * k;
  if (!hd.status.empty()) {
    const vimra::text::TextStyle s = oxanium_style(0.6f * k, hd.status_colour, 500);
    // Lines are placed from the last to the first, since only the header's lower edge is known
    // here. The test before the decrement ends the unsigned loop at 0.
    for (std::size_t i = hd.status.size(); i-- > 0;) {
      f.renderer.draw_run(f.canvas, hd.status[i], s, list_band(f.clip, f.list_top, f.list_bottom), cx, y - 0.5f * step);
      y -= step;
    }
    y -= 0.25f * k;
  }
  vimra::text::TextStyle s = oxanium_style(1.2f * k, hd.title_colour, 600);
  if (hd.oblique) s.slant = kConvPendingSlant;
  // The lowest line stands on the block below it: its lower half must not reach the first row.
  float centre = y - 0.5f * s.size;
  for (std::size_t i = hd.title.size(); i-- > 0;) {
    f.renderer.draw_run(f.canvas, hd.title[i], s, list_band(f.clip, f.list_top, f.list_bottom), cx, centre);
    if (i > 0) centre -= 0.9f * k;
  }
  const float cy = centre - 1.2f * k - hd.a / 2.0f;
  const float r = hd.a / 2.0f;
  // A disc with no size, or one wholly above the list, is left out before its picture is asked
  // for.
  if (r <= 0.0f || cy + r < f.list_top) return;
  const auto side = static_cast<std::size_t>(std::max(1.0f, hd.a));
  const types::Contact* c = f.open.contact;
  // A contact without an avatar gets noise seeded from its identity key, and a conversation
  // without a contact uses seed 0.
  const base::Bytes& picture =
      picture_for(f.app.conversation_screen.header_avatar, c != nullptr && c->avatar ? &*c->avatar : nullptr,
                  c != nullptr ? noise_seed(c->identity_key) : 0, side);
  const PixelRect list = list_band(f.clip, f.list_top, f.list_bottom);
  // A disc the list's edges cut shows its part inside the list.
  draw_avatar_disc(f.canvas, picture, side, cx, cy, r, &list);
  const std::uint32_t ring =
      c != nullptr ? contact_link_colour(f.app.contacts, *c, f.open.remote) : theme::kLinkOffline;
  // The ring is a filled circle behind the disc, so it has to be painted after it.
  vimra::paint::fill_circle(f.canvas, ring, list, cx, cy, avatar_ring_radius(r));
}

// The previews the image cache holds decoded.
std::size_t decoded_images(const QorvatApp& app) {
  return static_cast<std::size_t>(
      std::ranges::count_if(app.attach_queues.images, [](const auto& e) { return e.second.has_value(); }));
}

// A digest of what the shown texts are made of: a row whose text grows in
// place (a bridge's output), an edit withdrawn, a note that changes its
// words, an envelope that arrives or a shown recording's playback moving on
// lay the rows out again.
std::uint64_t layout_texts(const RowsFrame& rf, std::span<const BondOfferNote> notes, std::size_t envelopes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  // This is the FNV-1a step, taken over whole 64-bit values. The order of the calls matters, as
  // the same values mixed in another order give another digest.
  const auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 0x100000001b3ull; };
  const std::optional<BlobHash> playing = rf.playback.playing ? rf.playback.blob : std::nullopt;
  for (const std::size_t i : rf.visible) {
    const MessageRow& row = rf.rows[i];
    // Row text counts by its length and an edit by its time, so the cost does not grow with the
    // length of the messages.
    mix(row.content.size());
    // Progress is mixed in only for a visible row that holds the playing file; a recording playing
    // elsewhere does not force a new layout.
    if (playing && row.file && row.file->file_hash == *playing) {
      mix(i);
      mix(rf.playback.percent);
    }
  }
  mix(envelopes);
  for (const auto& [target, edit] : rf.edits) {
    mix(static_cast<std::uint64_t>(target.first));
    mix(static_cast<std::uint64_t>(edit.time));
  }
  for (const BondOfferNote& note : notes) {
    for (const char c : note.text) mix(static_cast<unsigned char>(c));
  }
  return h;
}

// The back label's vertical centre: the content top, unless the chrome's badge
// and the title beside it reach below it; then just under them, so that both
// read and each answers its own presses.
float back_cell_centre(const QorvatApp& app, float top, float size) {
  // With top 30, a title strip ending at 40 and size 11.5, the centre moves to 51.5. Callers that
  // want the lower edge itself pass size 0.
  if (!app.chrome || (!app.chrome->backdrop && !app.chrome->accent)) return top;
  return std::max(top, vimra::host::title_strip_bottom(*app.chrome) + size);
}

// Draws the back cell; answers its right edge.
float draw_back_cell(ConvFrame& f) {
  QorvatApp& app = f.app;
  const HitId id = app.blocks.panel_back_hit;
  const float size = 0.575f * f.m.k;
  const float y = f.back_y;
  const bool held = id != kNoHit && f.pressed == id;
  // Hovering makes the label bold only while nothing is pressed, so a press that began elsewhere
  // and moves over it has no effect.
  const bool bold = held || (f.pressed == kNoHit && id != kNoHit && app.hovered_hit == id);
  const std::string label = ui_text(ui_key<170>()).to_string();
  const vimra::text::TextStyle s = oxanium_style(size, theme::kInk, bold ? 700 : 500);
  const float width = f.renderer.measure(label, s);
  f.renderer.draw(f.canvas, label, s, f.clip, f.m.k, y);
  if (held) {
    const std::array<std::string, 1> lines = {label};
    draw_lines_glow(f.canvas, f.renderer, f.clip, lines, y - size, 2.0f * size, f.m.k, 0.0f, size, 700);
  }
  if (f.mask != nullptr && id != kNoHit) {
    // The press area starts at the window's left side and runs one k past the text. The same right
    // edge is returned, and the call controls are placed from it.
    vimra::host::fill_hit_rect(*f.mask, 0, conv_px(y - size), conv_px(f.m.k + width + f.m.k), conv_px(y + size), id);
  }
  return f.m.k + width + f.m.k;
}

// The list region the host may shift for a scroll, with the boxes inside it
// that stay put: the notice band, the header's call controls and the filter
// chip. While the link sheet covers the list's bottom nothing is published,
// so a scroll repaints the whole frame.
void publish_list_region(ConvFrame& f, const std::optional<ChipBox>& chip, const std::optional<PixelRect>& controls) {
  QorvatApp& app = f.app;
  // draw_conversation_screen has already reset scroll_region, so returning here leaves none for
  // the host.
  if (app.conversation_screen.pending_link) return;
  const PixelRect whole = f.canvas.bounds();
  const auto px = [](float v, std::size_t most) {
    // Clamped in signed numbers first, so that a negative position does not wrap when it becomes
    // unsigned.
    return static_cast<std::size_t>(std::clamp<std::int64_t>(conv_px(v), 0, static_cast<std::int64_t>(most)));
  };
  const auto row = [&](float y) { return px(y, whole.max_y); };
  ScrollRegion r;
  r.list = kConversationList;
  r.region = vimra::paint::intersect(whole, PixelRect{0, row(f.list_top), whole.max_x, row(std::ceil(f.list_bottom))});
  if (r.region.empty()) return;
  const auto keep = [&](const PixelRect& box) {
    // A box is cut to the list region, and one that lies wholly outside it is dropped.
    const PixelRect in = vimra::paint::intersect(box, r.region);
    if (!in.empty()) r.repaint.push_back(in);
  };
  // The factor 0.72 * k is the notice's text size in draw_conversation_screen; if the two part, a
  // shifted list would carry bits of the notice along.
  if (app.status_notice || app.conversation_screen.wave_notice) keep({0, row(f.list_bottom - 1.4f * 0.72f * f.m.k), whole.max_x, row(std::ceil(f.list_bottom))});
  if (controls) keep(*controls);
  if (chip) {
    keep({px(chip->left, whole.max_x), row(chip->top), whole.max_x, row(std::ceil(chip->top + chip->height))});
  }
  app.scroll_region = std::move(r);
}

}  // namespace

std::optional<std::string> wave_in_progress_text(const QorvatApp& app, const types::Contact& contact) {
  const ConversationSeams& seams = app.conversation_screen.seams;
  if (!seams.sibling_calls) return std::nullopt;
  for (const SiblingCall& call : seams.sibling_calls()) {
    // The first call with this contact decides, even when its device turns out to be unknown.
    if (call.party != contact.identity_key) continue;
    const auto sibling = std::ranges::find_if(app.contacts, [&](const types::Contact& c) {
      // The test of call.device keeps a missing device from matching a sibling that has no key,
      // since two empty optionals compare equal. It also makes the dereference below valid.
      return call.device && c.sibling && c.pubkey == call.device;
    });
    if (sibling == app.contacts.end()) return ui_text(ui_key<42>()).to_string();
    return ui_text(ui_key<41>(fleet_device_name(*call.device, sibling->identity_key,
                                                 app.settings ? &*app.settings : nullptr)))
        .to_string();
  }
  return std::nullopt;
}

ConversationUnits conversation_units(float width, float height, float zoom) noexcept {
  ConversationUnits m;
  // The base is the harmonic mean of width and height divided by 32, and k is the harmonic mean of
  // that, zoomed, and height / 11. A 352 by 352 window at zoom 1 gives 11 and 32, so k is about
  // 16.4, t about 10.2 and u about 16.2.
  const float base = width + height > 0.0f ? (2.0f * width * height / (width + height)) / 32.0f : 0.0f;
  const float a = base * zoom, b = height / 11.0f;
  m.k = a + b > 0.0f ? 2.0f * a * b / (a + b) : 0.0f;
  // Infinite sizes turn the quotient into NaN, which would spread to all the other lengths.
  if (!std::isfinite(m.k)) m.k = 0;
  m.t = 0.62f * m.k;
  m.u = 1.6f * m.t;
  m.line = 1.25f * m.t;
  // A window narrower than its two margins still gets one text size of width for wrapping.
  m.list_width = std::max(width - 2.0f * m.k, m.t);
  m.zoom = zoom;
  return m;
}

std::vector<LinkSegment> row_link_segments(std::string_view text, std::span<const conversation::RowLink> links) {
  const auto boundary = [&](std::size_t i) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so a link may not start or end on one. The
    // end of the text counts as a boundary.
    return i == text.size() || (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80);
  };
  std::vector<LinkSegment> out;
  for (const conversation::RowLink& link : links) {
    const std::size_t start = link.start, end = static_cast<std::size_t>(link.start) + link.len;
    // Empty links, links past the end and links that split a character are dropped, not trimmed.
    if (link.len == 0 || end > text.size() || !boundary(start) || !boundary(end)) continue;
    out.push_back({start, end, link.target});
  }
  // Stable, so of two links with the same start the one listed first is kept below.
  std::ranges::stable_sort(out, {}, &LinkSegment::start);
  std::vector<LinkSegment> kept;
  for (LinkSegment& s : out) {
    // Spans 0-5, 3-8 and 5-9 leave 0-5 and 5-9: touching spans both stay, and the later of two
    // overlapping ones goes.
    if (!kept.empty() && s.start < kept.back().end) continue;
    kept.push_back(std::move(s));
  }
  return kept;
}

std::string quote_text(std::span<const MessageRow> rows, std::int64_t target, std::size_t chars,
                       const std::function<std::string(std::size_t)>& display, bool* found) {
  if (found != nullptr) *found = false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const MessageRow& r = rows[i];
    // Deleted rows, rows with a payload and edit rows are passed over even when the time matches,
    // so the search can go on to another row with that timestamp.
    if (r.timestamp != target || r.deleted || has_payload(r) || r.ref_kind == kEditRow) continue;
    if (found != nullptr) *found = true;
    // The text becomes a single line, with " · " for each line break, before it is cut, so the
    // limit counts the separators as well.
    const std::string whole = replace_ascii_char(display(i), '\n', {' ', '\xC2', '\xB7', ' '});
    std::string cut = take_chars(whole, chars);
    if (cut.size() != whole.size()) cut += "\u2026";
    return cut;
  }
  // The caller can tell this answer from a shortened quote only through found.
  return "\u2026";
}

float link_sheet_height(std::string_view url, std::size_t lines, float u) noexcept {
  const bool ascii = std::ranges::none_of(url, [](char c) { return (static_cast<unsigned char>(c) & 0x80) != 0; });
  // Three ASCII lines with u = 20 come to 28 + 28 + 60 + 16 = 132. A non-ASCII address adds one u
  // for the extra line draw_link_sheet puts below it, and both functions must use the same test.
  // Zero lines gives the fixed part alone.
  return 1.4f * u + 1.4f * u + static_cast<float>(lines) * u + (ascii ? 0.0f : u) + 0.8f * u;
}

void prepare_conversation_view(QorvatApp& app) {
  ConversationScreen& v = app.conversation_screen;
  if (v.reaction_lists.refresh(app.settings ? &*app.settings : nullptr)) v.reactions = v.reaction_lists.list();
  // Cleared before the screen is checked, so texts of an earlier conversation do not linger after
  // leaving it.
  v.molecule_line.reset();
  v.wave_notice.reset();
  v.bond_offer_notes.clear();
  if (!app.screen.is(ScreenTag::conversation) && !app.screen.is(ScreenTag::contact_panel)) return;
  const OpenConv o = open_conversation(app);
  const auto members_of = [&app](const types::Id32& id) {
    const auto conv = std::ranges::find(app.conversations, id, &conversation::Conversation::token);
    return conv == app.conversations.end() ? std::vector<types::Id32>{} : conv->participants;
  };
  if (o.contact == nullptr && o.molecule && o.conv != nullptr) {
    // The result is dereferenced without a test because o.molecule is true only when
    // open_conversation found a roster with this same id.
    const auto m = std::ranges::find(app.molecules, o.conv->token, &groups::MoleculeRoster::molecule_id);
    const auto local = std::ranges::find(app.molecule_locals, o.conv->token,
                                         &std::pair<types::Id32, groups::MoleculeLocal>::first);
    // One's own id is passed on only when the identity has a seed.
    const std::optional<types::Id32> own = app.identity.user_identity_seed ? o.own : std::nullopt;
    v.molecule_line = molecule_line(*m, o.conv->participants,
                                    local == app.molecule_locals.end() ? nullptr : &local->second, own);
  }
  // The notice appears only on the conversation screen and gives way while this app has a call
  // itself.
  if (o.contact != nullptr && !app.call && app.screen.is(ScreenTag::conversation)) {
    v.wave_notice = wave_in_progress_text(app, *o.contact);
  }
  if (o.contact == nullptr || o.conv == nullptr) return;
  BondOfferInputs in;
  const types::Contact& c = *o.contact;
  if (c.sibling && app.identity.user_identity_seed) {
    in.name = fleet_device_name(c.pubkey.value_or(c.id), c.identity_key, app.settings ? &*app.settings : nullptr);
  } else {
    in.name = shown_contact_name(c);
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
                              HitId pressed, RenderTimer* timer, float pointer_x, float pointer_y) {
  app.scroll_region.reset();
  if (canvas.empty()) return;
  // A mask of another size than the canvas cannot be marked at the right places, so the frame is
  // drawn without one.
  if (mask != nullptr && (mask->width() != canvas.width() || mask->height() != canvas.height())) mask = nullptr;
  ConversationScreen& v = app.conversation_screen;
  start_row_media_frame(app);
  // These lists describe the current frame only. They are emptied before the viewers can return,
  // so a viewer does not leave the rows of an earlier frame behind.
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

  // The viewers start under the chrome's badge and title when they reach below the content top.
  const float viewer_top = back_cell_centre(app, f.top, 0.0f);
  if (app.image_viewer_open) {
    draw_image_viewer(app, canvas, renderer, mask, clip, f.m, viewer_top, viewport, pointer_x, pointer_y);
    return;
  }
  if (v.text_viewer) {
    draw_text_viewer(app, canvas, renderer, mask, clip, f.m, viewer_top);
    return;
  }
  f.back_y = back_cell_centre(app, f.top, 0.575f * k);
  const float back_right = draw_back_cell(f);
  // The call controls have a band of their own beside the back cell; the rows start below it.
  const std::optional<PixelRect> call_controls =
      draw_header_call_controls(app, canvas, renderer, mask, clip, k, f.back_y, back_right);
  f.list_top = f.back_y + k;
  // The rows move down only when the controls reach further than the back cell's own k.
  if (call_controls) f.list_top = std::max(f.list_top, header_controls_bottom(f.back_y, k) + 0.25f * k);
  const ComposerStack stack = composer_stack(app, f.open.conv, k, f.h);
  // In a very low window the composer would end above the list's top; the list then has zero
  // height and not a negative one.
  f.list_bottom = std::max(f.list_top, stack.list_bottom);
  if (const std::optional<std::string>& notice = app.status_notice ? app.status_notice : v.wave_notice) {
    const float size = 0.72f * k;
    const float y = std::min(f.list_bottom - 0.4f * size, f.h - size);
    // A long notice (a translated one, a long name) is drawn smaller, never cut at the window's sides.
    renderer.draw_run(canvas, *notice, shrunk_to_fit(renderer, *notice, oxanium_style(size, theme::kAccent, 600), 0.96f * f.w),
                      clip, f.w / 2.0f, y);
  }

  RowsFrame rf;
  const ConvHeader header = build_header(app, f.open, renderer, f.w, k);
  rf.title_colour = header.title_colour;
  const conversation::Id32 token = f.open.conv != nullptr ? f.open.conv->token : conversation::Id32{};
  if (f.open.conv != nullptr) {
    rf.rows = f.open.conv->rows;
    // visible holds indexes into rows, so code below goes through rf.visible[i] to reach a row,
    // while layout lines and row heights are indexed by i itself.
    rf.visible = visible_row_indices(rf.rows, v.row_filter, v.seams.is_bond_offer);
    rf.edits = collect_edits(rf.rows);
    rf.reactions = collect_reactions(rf.rows);
    rf.companions = collect_recording_companions(rf.rows, v.seams.blob_state);
    rf.lanes = collect_call_lanes(rf.rows);
    rf.active = active_row_index(rf.rows, rf.visible, token, v.marked_row, v.dismissed_row);
    rf.caches.conversation = f.open.conv;
    rf.caches.blob_state = v.seams.blob_state;
    if (const std::optional<wave::RecordingPlayback> playing = app.services->call_screen().playback.get()) {
      rf.playback = {playing->hash, true, playing_percent(playing->position, playing->length)};
    }
  }
  v.visible_rows = rf.visible.size();
  if (v.pending_delete) {
    // The pending delete is tied to the active row by time and direction. When another row or none
    // is active, its progress is set to 1 here and the entry itself stays.
    const bool names_active = rf.active && v.pending_delete->time == rf.rows[*rf.active].timestamp &&
                              v.pending_delete->mine == rf.rows[*rf.active].is_outgoing;
    if (!names_active) v.pending_delete->progress = 1;
  }
  RowLayoutKey key{rf.visible.size(), v.seams.image_entries ? v.seams.image_entries() : decoded_images(app),
                   std::nullopt, rf.rows.size(), f.m.list_width, f.m.t, token, v.row_filter,
                   layout_texts(rf, v.bond_offer_notes, app.row_media.envelopes.size())};
  // The active row enters the key by time and direction and not by index, so it is compared as a
  // message.
  if (rf.active) key.active = std::pair{rf.rows[*rf.active].timestamp, rf.rows[*rf.active].is_outgoing};
  // This has to precede the height loop, which reads layout.lines at each visible position.
  if (v.layout.key != key) rebuild_layout(f, rf, key);

  // The newest row stands clear of the filter chip at the list's lower right.
  const std::optional<ChipBox> chip = filter_chip_box(app, f.open.remote, f.w, k, stack.list_bottom, rf.visible.size());
  const float chip_room = chip ? std::max(0.0f, f.list_bottom - chip->top) : 0.0f;
  // The chip's room counts as content, so the scroll range grows by as much as the rows are raised
  // further down.
  float content = header.height + chip_room;
  v.row_heights.assign(rf.visible.size(), 0.0f);
  for (std::size_t i = 0; i < rf.visible.size(); ++i) {
    const MessageRow& row = rf.rows[rf.visible[i]];
    v.row_heights[i] = f.m.u + extra_height(f, rf, row, v.layout.lines[i].size());
    content += v.row_heights[i];
  }
  if (rf.active) {
    if (const auto at = std::ranges::find(rf.visible, *rf.active); at != rf.visible.end()) {
      const ActiveBlock b = active_block(f);
      content += b.below + b.details;
      // The block under the active row belongs to its height as well as to the total, or the
      // stored heights would no longer add up to the content.
      v.row_heights[static_cast<std::size_t>(at - rf.visible.begin())] += b.below + b.details;
    }
  }
  v.visible_list_height = std::max(0.0f, f.list_bottom - f.list_top);
  // Content of 900 in a list of 600 allows 300 of scroll; content that fits allows none.
  app.conversation_scroll_max = std::max(0.0f, content - v.visible_list_height);
  // The offset springs back into range on its own; this frame draws it clamped.
  const ConversationView* view = open_view(app);
  const float scroll = std::clamp(view != nullptr ? view->scroll : 0.0f, 0.0f, app.conversation_scroll_max);

  publish_list_region(f, chip, call_controls);
  if (timer != nullptr) timer->mark("pre-rows");

  // The sheet and the composer go in front of the rows.
  if (v.pending_link) draw_link_sheet(app, canvas, renderer, mask, clip, f.m, f.list_top, f.list_bottom, f.zoom, pressed);
  draw_composer_band(app, canvas, renderer, mask, clip, f.m, f.open.conv, f.open.remote, stack, v.visible_rows, pressed);

  // Short content hangs from the list's top and long content stands on its bottom. With a list
  // from 50 to 650, a chip room of 30 and a scroll of 100, content of 900 starts at 650 + 100 - 30
  // = 720. Content of 200 without scroll starts at 220, which brings the header's top to exactly
  // 50.
  float bottom = std::min(f.list_top + content, f.list_bottom) + scroll - chip_room;
  bool reached_top = true;
  for (std::size_t kk = 0; kk < rf.visible.size(); ++kk) {
    // Each row answers the lower edge of what stands above it. Once that edge is over the list's
    // top the remaining rows are out of sight, and so is the header, which is why reached_top
    // turns false.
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
