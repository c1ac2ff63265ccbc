/*
 * Draws the panel of the open molecule, with pages for its name and members, for contacts to bind,
 * and for muting and leaving. view_of first gathers what the pages read into a MoleculeView;
 * draw_molecule_panel then draws the frame and the page app.panel_page selects. rows_of serves
 * both the height reported by molecule_panel_rows and the number of candidates molecule_bind may
 * draw, so it has to change with the page layouts. Buttons take their ids as slots above one base
 * id.
 */
#include "qorvat/ui/qorvat_app/render/panels/molecule_panel.hpp"

#include <algorithm>
#include <cmath>

#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/render/panels/contact_list.hpp"
#include "qorvat/ui/qorvat_app/driver/navigation.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/colours/party_colour.hpp"
#include "qorvat/ui/qorvat_app/render/panel_frame.hpp"
#include "qorvat/ui/qorvat_app/render/screens/ready_list.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using text::ui_key;
using text::ui_text;

// One roster member: its party id and the name its member record carries.
struct RosterMember {
  types::Id32 party{};
  // A view, not a copy: the member record in app.molecules must stay unchanged while the roster is
  // in use.
  std::string_view name;
};

// What the panel reads of the open molecule.
struct MoleculeView {
  std::size_t index = 0;
  types::Id32 group{};
  std::string title;
  std::vector<types::Id32> members;  // the current member set, ascending
  std::vector<RosterMember> roster;  // everyone with a member record, standing or left
  groups::MoleculeLocal local;        // phase 1, not muted, when none is kept
  std::uint64_t era = 0;              // no era is held for a group yet
  bool from_genesis = false;
};

// m must be a valid position in app.molecules; the callers here take it from open_molecule_index.
MoleculeView view_of(AppState& app, std::size_t m) {
  MoleculeView v;
  const groups::MoleculeRoster& held = app.molecules[m];
  v.index = m;
  v.group = held.molecule_id;
  v.title = molecule_title(app, m);
  const auto conv = std::ranges::find(app.conversations, v.group, &conversation::Conversation::token);
  // Without a conversation the member set stays empty, so molecule_about shows everyone in the
  // roster as not bound.
  if (conv != app.conversations.end()) v.members = conv->participants;
  // molecule_about searches this list with binary_search, which needs ascending order. The copy is
  // sorted and the conversation keeps its own order.
  std::ranges::sort(v.members);
  v.roster.reserve(held.records.members.size());
  for (const auto& [party, record] : held.records.members) v.roster.push_back({party, record.m_name});
  // A roster without a genesis record reads as false.
  v.from_genesis = held.records.genesis && held.records.genesis->gen_from_genesis;
  const auto local = std::ranges::find(app.molecule_locals, v.group, &std::pair<types::Id32, groups::MoleculeLocal>::first);
  if (local != app.molecule_locals.end()) v.local = local->second;
  return v;
}

host::HitId slot_id(const QorvatApp& app, host::HitId slot) {
  const host::HitId base = app.blocks.molecule_panel_hit_base;
  // An unassigned base is passed on as it is, since adding a slot to kNoHit would produce some
  // other id.
  return base == host::kNoHit ? host::kNoHit : static_cast<host::HitId>(base + slot);
}

void paint_button(ControlPainter& p, const LayoutRect& r, std::string_view label, host::HitId id, bool enabled,
                  const theme::ButtonColours& colours) {
  draw_face(p, r, label, "Oxanium", id, enabled, colours);
}

std::string member_name(const RosterMember& member, const std::optional<types::Id32>& own) {
  // Our own entry is tested first, so it gets the fixed text even when its record carries a name.
  if (own && member.party == *own) return ui_text(ui_key<267>()).to_string();
  if (!member.name.empty()) return std::string(member.name);
  return ui_text(ui_key<266>()).to_string();
}

// Counts contacts that are not siblings and have a friendship id. rows_of uses this number to size
// the bind page.
std::size_t friends_with_friendship(const AppState& app) {
  return static_cast<std::size_t>(
      std::ranges::count_if(app.contacts, [](const types::Contact& c) { return !c.sibling && c.friendship_id; }));
}

void molecule_about(QorvatApp& app, const MoleculeView& v, const PanelFrame& f, vimra::paint::Canvas& canvas,
               vimra::text::TextRenderer& renderer, ControlPainter& p, float size) {
  const LayoutRect r1 = f.row(1);
  if (app.molecule_name_box) {
    vimra::widgets::TextBox& box = *app.molecule_name_box;
    const float c = std::max(0.55f * r1.w, 6.0f * size);
    // The rectangle is given by its centre, hence the half width and half height. On a row 400
    // wide with text size 12, c is 220 and the box spans 20 to 240, clear of the button that
    // starts at 256.
    box.set_rect(r1.x + 0.05f * r1.w + c / 2.0f, r1.y + r1.h / 2.0f, c, 0.85f * r1.h);
    // The title reads at the rows' size, not the box's default.
    if (std::abs(box.text_size - size) > 0.01f) box.set_text_size(renderer, size);
    box.paint(renderer, canvas, f.clip, p.mask, box.id);
  }
  const bool named = app.molecule_name_box && !is_blank(app.molecule_name_box->text());
  // Renaming needs a box with a name that is not blank, and is disabled in phase 3, where
  // molecule_manage also withholds the leave button.
  paint_button(p, layout_rect(r1.x + 0.64f * r1.w, r1.y, 0.3f * r1.w, 0.9f * r1.h), ui_text(ui_key<358>()).view(),
               slot_id(app, kMoleculeRenameSlot), named && v.local.phase != 3, kDefaultFaces);
  // The create button appears only in phase 1 while the roster holds fewer than two records.
  // Otherwise rows 2 and 3 stay blank and the rows below keep their places.
  if (v.local.phase == 1 && v.roster.size() < 2) {
    const LayoutRect r2 = f.row(2);
    paint_button(p, layout_rect(r2.x + 0.1f * r2.w, r2.y, 0.6f * r2.w, 0.9f * r2.h), ui_text(ui_key<250>()).view(),
                 slot_id(app, kMoleculeCreateSlot), true, theme::kActionButton);
    draw_label(canvas, renderer, f.label(3), ui_text(ui_key<251>()).view(), size, theme::kMuted, 400, f.clip);
  }
  const std::string policy = ui_text(v.from_genesis ? ui_key<255>() : ui_key<256>()).to_string() + " \u00b7 " +
                             ui_text(ui_key<268>(text::format_u64_in_base(v.era))).to_string();
  draw_label(canvas, renderer, f.label(4), policy, size, theme::kMuted, 400, f.clip);
  draw_label(canvas, renderer, f.label(5), ui_text(ui_key<263>()).view(), size, theme::kInk, 600, f.clip);
  const std::optional<types::Id32> own = types::party_id(app.identity, false);
  // Quarters the top byte of the muted colour and keeps the lower three, so a top byte of 0xFF
  // becomes 0x3F. Members who are not bound are drawn in this fainter colour.
  const std::uint32_t left = (theme::kMuted & 0x00FFFFFFu) | (((theme::kMuted >> 24) / 4) << 24);
  for (std::size_t i = 0; i < v.roster.size(); ++i) {
    const RosterMember& member = v.roster[i];
    const bool bound = std::ranges::binary_search(v.members, member.party);
    const std::string line = member_name(member, own) + " \u00b7 " +
                             ui_text(bound ? ui_key<264>() : ui_key<265>()).to_string();
    // Roster lines start at row 6, matching the 6 that rows_of adds for this page. Bound members
    // stand out by their party colour and heavier weight.
    draw_label(canvas, renderer, f.label(6 + i), line, size,
               bound ? party_colour(party_colour_key(v.group, member.party)) : left, bound ? 500 : 400, f.clip);
  }
}

void molecule_bind(QorvatApp& app, const MoleculeView& v, const PanelFrame& f, vimra::paint::Canvas& canvas,
              vimra::text::TextRenderer& renderer, ControlPainter& p, float size, std::size_t rows) {
  draw_label(canvas, renderer, f.label(1), ui_text(ui_key<272>()).view(), size, theme::kMuted, 400, f.clip);
  const std::vector<std::size_t> candidates = bind_candidates(app, v.index);
  if (candidates.empty()) {
    draw_label(canvas, renderer, f.label(2), ui_text(ui_key<273>()).view(), size, theme::kMuted, 400, f.clip);
    return;
  }
  // Rows 0 and 1 hold the heading and the prompt, so 9 rows leave space for 7 candidates. rows is
  // unsigned, and the test keeps rows - 2 from wrapping to a huge number.
  const std::size_t shown = std::min({candidates.size(), kMoleculeCandidates, rows > 2 ? rows - 2 : 0});
  for (std::size_t i = 0; i < shown; ++i) {
    const types::Contact& c = app.contacts[candidates[i]];
    // A contact with neither name nor key gets the same placeholder as a roster member without a
    // name.
    std::string label = contact_name_pending(c) ? ui_text(ui_key<266>()).to_string() : contact_display_name(c);
    const bool offered = std::ranges::any_of(v.local.offered, [&](const auto& o) { return o.first == c.identity_key; });
    // The dots mark a candidate who already has a recorded offer. They do not disable the button,
    // which depends on the phase alone.
    if (offered) label += " \u00b7 \u2026";
    const LayoutRect r = f.row(2 + i);
    // The slot holds the position among the candidates, not the contact's index, so a press must
    // be resolved through bind_candidates in the same order.
    paint_button(p, layout_rect(r.x + 0.1f * r.w, r.y, 0.8f * r.w, 0.9f * r.h), label,
                 slot_id(app, static_cast<host::HitId>(kMoleculeFirstCandidateSlot + i)), v.local.phase == 1,
                 kDefaultFaces);
  }
}

void molecule_manage(QorvatApp& app, const MoleculeView& v, const PanelFrame& f, vimra::paint::Canvas& canvas,
                vimra::text::TextRenderer& renderer, ControlPainter& p, float size) {
  const LayoutRect r1 = f.row(1);
  // Muting works in all phases, so this button comes before the phase test. The action colour
  // shows that the molecule is muted.
  paint_button(p, layout_rect(r1.x + 0.1f * r1.w, r1.y, 0.5f * r1.w, 0.9f * r1.h),
               ui_text(ui_key<269>(v.local.muted)).view(), slot_id(app, kMoleculeMuteSlot), true,
               v.local.muted ? theme::kActionButton : kDefaultFaces);
  // In phase 3 one line of text replaces the leave button and its hint.
  if (v.local.phase == 3) {
    draw_label(canvas, renderer, f.label(3), ui_text(ui_key<274>()).view(), size, theme::kMuted, 400, f.clip);
    return;
  }
  // The armed state only selects the label here; drawing does not change it.
  draw_button(p, f.row(3), ui_text(ui_key<270>(app.leave_armed.is_armed())).view(), slot_id(app, kMoleculeLeaveSlot),
              kDefaultFaces);
  draw_label(canvas, renderer, f.label(4), ui_text(ui_key<271>()).view(), size, theme::kMuted, 400, f.clip);
}

std::size_t rows_of(QorvatApp& app, const std::optional<MoleculeView>& v) {
  switch (app.panel_page) {
    // Rows 0 to 5 are fixed and each roster member adds one, so three members need 9. Without an
    // open molecule the page still has 6.
    case 0: return (v ? v->roster.size() : 0) + 6;
    // Four friends give 7 rows, of which molecule_bind can use 5 for candidates. The cap of 35
    // limits them to 33 however many friends there are.
    case 1: return std::min<std::size_t>(friends_with_friendship(app) + 3, 35);
    default: return 6;
  }
}

}  // namespace

float molecule_panel_rows(QorvatApp& app) {
  const std::optional<std::size_t> m = open_molecule_index(app);
  // Builds a whole view although only the roster size is read, so that sizing and drawing work
  // from the same data.
  return static_cast<float>(rows_of(app, m ? std::optional(view_of(app, *m)) : std::nullopt));
}

void draw_molecule_panel(QorvatApp& app, const vimra::paint::Canvas& target, vimra::text::TextRenderer& renderer,
                         host::HitMask* mask, const vimra::paint::PixelRect& clip, const host::Viewport& viewport,
                         host::HitId pressed) {
  vimra::paint::Canvas canvas = target;
  // Drops a hit mask whose size differs from the canvas; the panel then shows its controls without
  // registering ids.
  if (mask != nullptr && (mask->width() != canvas.width() || mask->height() != canvas.height())) mask = nullptr;
  const std::optional<std::size_t> m = open_molecule_index(app);
  if (!m) return;
  const MoleculeView v = view_of(app, *m);

  PanelSpec spec;
  spec.title = v.title;
  spec.title_colour = group_name_colour(app, v.group);
  spec.tab_base = app.blocks.molecule_tab_hit_base;
  for (std::uint8_t i = 0; i < 3; ++i) spec.tabs[i] = ui_text(ui_key<262>(i)).to_string();
  spec.selected = app.panel_page;
  const PanelFrame f = draw_panel_frame(app, canvas, renderer, mask, clip, viewport, pressed, spec);

  const float t = f.layout.unit;
  // The page number is limited to 2, the last of the three tabs, because the switch below draws
  // the manage page for larger values as well.
  draw_label(canvas, renderer, f.label(0), spec.tabs[std::min<std::uint8_t>(app.panel_page, 2)], t, theme::kInk, 600,
             f.clip);
  const host::HitId lit = app.focus.value_or(app.hovered_hit);
  ControlPainter painter{canvas, renderer, mask, lit, pressed};
  // Shared by the text rows and the rename box, which molecule_about resizes when its own text
  // size differs.
  const float size = 0.62f * t;
  switch (app.panel_page) {
    case 0: molecule_about(app, v, f, canvas, renderer, painter, size); break;
    // Passes the same row count that molecule_panel_rows reports, so the candidates stop where the
    // panel ends.
    case 1: molecule_bind(app, v, f, canvas, renderer, painter, size, rows_of(app, v)); break;
    default: molecule_manage(app, v, f, canvas, renderer, painter, size); break;
  }
}

}  // namespace qorvat::ui
