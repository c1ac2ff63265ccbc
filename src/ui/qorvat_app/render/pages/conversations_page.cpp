// The Conversations page: what atoms and molecules are, the choice of what
// newcomers to a new group see, and the groups with a mute button each.

#include <algorithm>

#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/groups/standing.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/screens/ready_list.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_controls.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_pages.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using text::ui_key;
using text::ui_text;

constexpr theme::ButtonColours kPlainFaces{false, 0, 0};

// Missing settings, a missing entry, a value that is not an unsigned number and zero all mean
// false; any other number means true.
bool history_from_genesis(const AppState& app) {
  if (!app.settings) return false;
  const auto value = app.settings->get(settings_key::history_from_genesis);
  return value && value->value->as_u64().value_or(0) != 0;
}

// A group with no entry in molecule_locals counts as not muted. The search is linear and runs once
// for each row drawn.
bool muted(const AppState& app, const types::Id32& group_id) {
  const auto it = std::ranges::find_if(app.molecule_locals, [&](const auto& e) { return e.first == group_id; });
  return it != app.molecule_locals.end() && it->second.muted;
}

}  // namespace

// Every section is placed from one y, which starts at the column top less the scroll, so a change
// in one section's height moves all that follows. The group list comes last, which lets the empty
// case return early.
void draw_conversations_page(QorvatApp& app, const vimra::paint::Canvas& target, vimra::text::TextRenderer& renderer,
                             host::HitMask* mask, const SettingsPageArea& area) {
  vimra::paint::Canvas canvas = target;
  ControlPainter p{canvas, renderer, mask, app.focus.value_or(host::kNoHit), area.pressed};
  const CentredLayout c = centred_layout(area);
  const float b = area.body_size, u = c.unit;
  float y = area.column.y - area.scroll;
  // Captures y by reference and draws at its current value without moving it, so each call is
  // followed by an explicit step down.
  const auto heading = [&](std::string_view text, std::uint32_t colour) {
    renderer.draw_run(canvas, text, oxanium_style(b, colour, 600), area.clip, c.centre, y + 0.5f * u);
  };
  // A base of kNoHit gives every control kNoHit instead of an offset from it. Otherwise, with a
  // base of 200, the two choices get 200 and 201 and the groups start at 202.
  const auto page_id = [&](host::HitId slot) -> host::HitId {
    return area.base == host::kNoHit ? host::kNoHit : static_cast<host::HitId>(area.base + slot);
  };

  heading(ui_text(text::ui_key<17>(std::uint8_t{13})), theme::kInk);
  y += 1.4f * u;
  heading(ui_text(ui_key<275>()), theme::kAccent);
  y += u;
  y = draw_centred_body(canvas, renderer, ui_text(ui_key<276>()), c.centre, c.wrap, y, u, 0.4f * u, c.caption,
                        area.clip);

  y += 0.4f * u;
  heading(ui_text(ui_key<277>()), theme::kInk);
  y += u;
  y = draw_centred_paragraph(canvas, renderer, ui_text(ui_key<278>()), c.caption, area.clip, y, 0.8f * u, c.centre,
                             c.wrap);
  y += 0.3f * u;
  // One flag colours both pills in opposite ways, so exactly one looks chosen. Slot 0 stands for
  // false and slot 1 for true.
  const bool everything = history_from_genesis(app);
  const std::array<PillItem, 2> choices = {{
      {ui_text(ui_key<256>()).to_string(), page_id(0), true, everything ? kPlainFaces : theme::kActionButton},
      {ui_text(ui_key<255>()).to_string(), page_id(1), true, everything ? theme::kActionButton : kPlainFaces},
  }};
  LayoutCursor row{area.column.x, y, area.column.w};
  pill_row(p, row, 0.9f * b, choices, "Oxanium", host::kNoHit);
  y = row.y;

  y += 0.6f * u;
  heading(ui_text(ui_key<279>()), theme::kInk);
  y += u;
  if (app.molecules.empty()) {
    draw_centred_paragraph(canvas, renderer, ui_text(ui_key<280>()), c.caption, area.clip, y, 0.8f * u, c.centre,
                           c.wrap);
    return;
  }
  const float w = area.column.w;
  // Groups beyond kConversationGroupRows are not listed. The cap also bounds the hit ids, as the
  // last group uses slot kConversationGroupRows + 1.
  const std::size_t shown = std::min(app.molecules.size(), kConversationGroupRows);
  for (std::size_t i = 0; i < shown; ++i) {
    const groups::MoleculeRoster& group = app.molecules[i];
    // The number after the dot is how many chain ids chain_ids_matching returns for the group's
    // records, worked out again on each draw.
    const std::string line =
        group_display_name(group) + " \u00b7 " + text::format_u64_in_base(groups::chain_ids_matching(group.records).size());
    renderer.draw(canvas, line, oxanium_style(0.85f * b, group_name_colour(app, group.molecule_id), 500), area.clip,
                  area.column.x + 0.3f * u, y + 0.5f * u);
    const bool quiet = muted(app, group.molecule_id);
    // The button spans 0.62 to 0.96 of the column width. It is 0.84 units high in a row of 1.1,
    // which leaves 0.26 units between neighbours. The mute state picks both its label and its
    // colours, and slots 0 and 1 belong to the choice above.
    draw_button(p, layout_rect(area.column.x + 0.62f * w, y + 0.08f * u, 0.34f * w, 0.84f * u),
                ui_text(ui_key<269>(quiet)).view(), page_id(static_cast<host::HitId>(2 + i)),
                quiet ? theme::kActionButton : kPlainFaces);
    y += 1.1f * u;
  }
}

}  // namespace qorvat::ui
