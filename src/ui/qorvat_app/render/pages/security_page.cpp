// The Security page: the device's own protective actions as two-tap rows,
// the approval words of a pending departure, the status line, and the two
// switches that decide how the device comes back after a reboot, with the
// handle confirmation that arms or disarms the second.

#include <algorithm>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_controls.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_pages.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "vimra/paint/squircle_controls.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using text::ui_key;
using text::ui_text;

// One protective action as the page shows it. The slot is its number within the page's hit block
// and is independent of the row's position; emphasis is set while a two-tap action waits for its
// second tap.
struct ActionRow {
  std::string label;
  std::string description;
  host::HitId slot = 0;
  theme::ButtonColours colours;
  bool emphasis = false;
  bool enabled = true;
};

void action_row(ControlPainter& p, TextCursor& cursor, float b, host::HitId base, const ActionRow& row) {
  LayoutCursor at{cursor.x, cursor.y, cursor.width};
  // Without the page's block a row is drawn but answers nothing.
  const bool answers = row.enabled && base != host::kNoHit;
  // The colours follow enabled alone, so a row that is silent only for want of a hit block still
  // keeps its own colours.
  settings_action_button(p, at, b, row.label, base, row.slot, answers, row.emphasis, row.description,
                         row.enabled ? row.colours : theme::kDisabledButton);
  cursor.y = at.y;
}

// The load-on-startup band: 2.8 × B whether or not the switch exists.
void startup_band(ControlPainter& p, TextCursor& cursor, float b, std::optional<vimra::widgets::Checkbox>& pill) {
  // The space is taken before the switch is tested for, so the text below stays put when the
  // switch comes or goes. At B = 20 the band starts 16 below the cursor and ends at 56.
  const float top = cursor.y + 0.8f * b;
  cursor.y = top + 2.0f * b;
  if (!pill) return;
  pill->label = ui_text(ui_key<370>()).to_string();
  pill->text_size = b;
  // The label is measured on each call, so the pill keeps fitting when the wording changes.
  pill->width = p.renderer.measure(pill->label, {"Open Sans", b, 0, 0, 1, 0, 400}) + 2.1f * b;
  pill->height = 1.3f * b;
  // The pill is placed by its middle; half its width in puts the left edge on the cursor's x.
  pill->centre_x = cursor.x + pill->width / 2.0f;
  pill->centre_y = top + b;
  vimra::paint::paint_text_pill(*pill, p.canvas, std::nullopt, p.renderer, p.mask);
}

// The handle confirmation in place of the auto-attest switch.
void handle_confirmation(QorvatApp& app, ControlPainter& p, TextCursor& cursor, float b,
                         const vimra::paint::PixelRect& clip) {
  vimra::paint::Canvas canvas = p.canvas;
  // The caller comes here only with 0 or 1, so anything but 1 means disarming.
  const bool arming = app.proof_prompt == 1;
  draw_settings_text(cursor, canvas, p.renderer, ui_text(arming ? ui_key<377>() : ui_key<378>()), b,
                     theme::kEmphasis, 600, clip);
  // The band is kept even when the box does not exist, so the pills below do not move. The box
  // sits at its middle, 1.1 of 2.2 × B, and fills 0.85 of its height.
  const float band = 2.2f * b, top = cursor.y;
  cursor.y += band;
  if (app.handle_confirm_box) {
    vimra::widgets::TextBox& box = *app.handle_confirm_box;
    box.set_text_size(p.renderer, b);
    box.set_rect(cursor.x + cursor.width / 2.0f, top + 1.1f * b, 0.9f * cursor.width, 0.85f * band);
    box.paint(p.renderer, p.canvas, clip, p.mask, box.id);
  }
  if (app.proof_failed) {
    draw_settings_text(cursor, canvas, p.renderer, ui_text(ui_key<379>()), b, theme::kEmphasis, 600, clip);
  }
  // The two pills have a hit block of their own, apart from the page's. When it is absent both ids
  // must stay kNoHit, since adding 1 to that value would make a number that may belong to another
  // control.
  const host::HitId confirm = app.blocks.confirm_hit_base;
  const auto id = [confirm](host::HitId i) -> host::HitId {
    return confirm == host::kNoHit ? host::kNoHit : static_cast<host::HitId>(confirm + i);
  };
  const theme::ButtonColours plain{false, 0, 0};
  const std::array<PillItem, 2> items = {{
      {ui_text(arming ? ui_key<13>() : ui_key<14>()).to_string(), id(0), true, theme::kConfirmButton},
      {ui_text(ui_key<12>()).to_string(), id(1), true, plain},
  }};
  LayoutCursor row{cursor.x, cursor.y, cursor.width};
  pill_row(p, row, 0.9f * b, items, "Open Sans", host::kNoHit);
  cursor.y = row.y;
}

}  // namespace

// Tells whether at least one other device is left that counts as able to reinstate this one: a
// sibling contact with a key, neither locked out nor retired nor among the locked keys. Without
// contacts the answer is no.
bool has_reinstating_sibling(const QorvatApp& app) {
  // Fetched once, outside the search, as the list is the same for each contact.
  const std::vector<std::array<std::uint8_t, 32>> locked = locked_device_keys(app);
  return std::ranges::any_of(app.contacts, [&](const types::Contact& c) {
    // The key is tested here because the lines below read it, and reading an empty optional is
    // undefined.
    if (!c.sibling || c.locked_out || !c.pubkey) return false;
    return std::ranges::find(app.retired_devices, *c.pubkey) == app.retired_devices.end() &&
           std::ranges::find(locked, *c.pubkey) == locked.end();
  });
}

PageExtent draw_security_page(QorvatApp& app, const vimra::paint::Canvas& target, vimra::text::TextRenderer& renderer,
                              host::HitMask* mask, const SettingsPageArea& area) {
  vimra::paint::Canvas canvas = target;
  ControlPainter p{canvas, renderer, mask, app.focus.value_or(host::kNoHit), area.pressed};
  const float b = area.body_size;
  const float start = area.column.y - area.scroll;
  TextCursor cursor{area.column.x, start, area.column.w};
  const bool identity = app.live_session.has_value();
  // Searched for only with a live session; without one the page ends before the answer is needed.
  const bool sibling = identity && has_reinstating_sibling(app);

  draw_settings_text(cursor, canvas, renderer, ui_text(text::ui_key<17>(std::uint8_t{2})), area.title_size,
                     theme::kInk, 600, area.clip);
  draw_settings_text(cursor, canvas, renderer, ui_text(identity ? ui_key<387>() : ui_key<388>()), b, theme::kMuted,
                     400, area.clip);
  cursor.y += 0.6f * b;

  // Made before the branch because both layouts carry the wipe row. The armed state changes the
  // wording here and the emphasis in the row.
  const auto wipe_label = ui_text(ui_key<367>(app.wipe_armed.is_armed())).to_string();
  // Without a live session the wipe is the only action, and the page ends after it. It keeps slot
  // 2, the same as in the full list, so its hit id does not depend on the layout.
  if (!identity) {
    action_row(p, cursor, b, area.base,
               {wipe_label, ui_text(ui_key<389>()).to_string(), 2, theme::kWipeButton, app.wipe_armed.is_armed(), true});
    return {cursor.y + b - start, area.column.h};
  }
  // The slots read 0, 4, 1, 2, 3 down the page: they name the actions, so a row may move but must
  // take its slot along. Revoking this device and signing out are enabled only when a sibling
  // could bring it back, and their descriptions change with that.
  const std::array<ActionRow, 5> rows = {{
      {ui_text(ui_key<359>()).to_string(), ui_text(ui_key<390>()).to_string(), 0, theme::kActionButton, false, true},
      {ui_text(ui_key<360>()).to_string(), ui_text(ui_key<361>()).to_string(), 4, theme::kConfirmButton, false, true},
      {ui_text(ui_key<362>(app.self_revoke_armed.is_armed())).to_string(),
       ui_text(sibling ? ui_key<363>() : ui_key<364>()).to_string(), 1,
       app.self_revoke_armed.is_armed() ? theme::kConfirmButton : theme::kFleetButton, app.self_revoke_armed.is_armed(), sibling},
      {wipe_label, ui_text(ui_key<391>()).to_string(), 2, theme::kWipeButton, app.wipe_armed.is_armed(), true},
      {ui_text(ui_key<368>(app.sign_out_armed.is_armed())).to_string(),
       ui_text(sibling ? ui_key<392>() : ui_key<365>()).to_string(), 3, theme::kConfirmButton, app.sign_out_armed.is_armed(),
       sibling},
  }};
  for (const ActionRow& row : rows) action_row(p, cursor, b, area.base, row);
  cursor.y += 0.4f * b;

  // Both tests are needed, as a departure may exist before it has words; until then the section
  // takes no space.
  if (app.own_departure && app.own_departure->approval_words) {
    draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<200>(*app.own_departure->approval_words)), 1.25f * b,
                       theme::kAccent, 700, area.clip);
    draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<201>()), 0.9f * b, theme::kMuted, 400, area.clip);
    cursor.y += 0.6f * b;
  }
  draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<369>()), b, theme::kMuted, 400, area.clip);
  startup_band(p, cursor, b, app.settings_checkbox(SettingsCheck::load_on_startup));
  draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<371>()), 0.9f * b, theme::kMuted, 400, area.clip);
  cursor.y += 0.8f * b;
  draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<375>()), b, theme::kInk, 600, area.clip);

  // 0 and 1 put the handle confirmation in the switch's place, so the two are never on the page
  // together. Other values show the switch.
  if (app.proof_prompt == 0 || app.proof_prompt == 1) {
    handle_confirmation(app, p, cursor, b, area.clip);
  } else {
    std::optional<vimra::widgets::Checkbox>& pill = app.unattended_checkbox();
    if (pill) {
      LayoutCursor row{cursor.x, cursor.y, cursor.width};
      // Copied out so that the caption stays valid whatever layout_text_pill writes to the pill it
      // is given alongside.
      const std::string caption = pill->label;
      layout_text_pill(p, row, b, caption, *pill);
      cursor.y = row.y;
    }
    // A missing switch counts as off, which gives the explanation its muted, lighter form.
    const bool on = pill && pill->ticked;
    draw_settings_text(cursor, canvas, renderer, ui_text(ui_key<380>()), 0.9f * b, on ? theme::kEmphasis : theme::kMuted,
                       on ? 600 : 400, area.clip);
  }
  // Measured from the scrolled start, so the scroll cancels out, with one B of room at the foot as
  // in the early return above.
  return {cursor.y + b - start, area.column.h};
}

}  // namespace qorvat::ui
