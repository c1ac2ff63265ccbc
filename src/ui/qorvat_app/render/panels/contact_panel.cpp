/*
 * Draws the panel of the current contact: a titled frame with three tabs and one page below them.
 * draw_contact_panel finds the contact and its conversation, gathers both in Facts, lets
 * draw_panel_frame lay out the rows, and passes a RowWriter to the page that app.panel_page
 * selects. The pages place text and buttons by row number, so contact_panel_rows has to change
 * together with them. Buttons take their hit ids as offsets from base ids in app.blocks, where
 * host::kNoHit stands for no id.
 */
#include "qorvat/ui/qorvat_app/render/panels/contact_panel.hpp"

#include <algorithm>

#include "qorvat/text/number_format.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/link_colours.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/colours/link_badges.hpp"
#include "qorvat/ui/qorvat_app/render/panels/contact_list.hpp"
#include "qorvat/ui/qorvat_app/render/panel_frame.hpp"
#include "qorvat/ui/qorvat_app/render/screens/ready_list.hpp"
#include "qorvat/ui/qorvat_app/render/screen_facts.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "qxd/orven_time.hpp"
#include "vimra/text/renderer.hpp"
#include "zemk/pair.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using text::ui_key;
using text::ui_text;

// Length of a day in the unit contact_between assumes for message timestamps.
constexpr std::int64_t kTicksPerDay = 86'400 * qxd::OrvenTime::ticks_per_second;

// An empty span counts as unset too, because all_of over no elements is true.
bool unset(std::span<const std::uint8_t> bytes) {
  return std::ranges::all_of(bytes, [](std::uint8_t b) { return b == 0; });
}

// Squeezes a text of several lines into one panel row: "a\nb" becomes "a · b".
std::string replace_line_feeds(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += " \u00b7 ";
    } else {
      out += c;
    }
  }
  return out;
}

// Draws the panel's rows one after another from `next`, each line fitted
// within its row.
struct RowWriter {
  // The writer only borrows the canvas, renderer and frame, so it must not outlive the draw call
  // that made them.
  vimra::paint::Canvas& canvas;
  vimra::text::TextRenderer& renderer;
  const PanelFrame& frame;
  float size;
  // Row 0 is left to the page heading. contact_about moves this further down to clear the avatar.
  std::size_t next = 1;
  void line(std::string_view text, std::uint32_t colour = theme::kMuted, std::uint16_t weight = 400,
            float scale = 1.0f) {
    at(next++, text, colour, weight, scale);
  }
  // Writes to a given row and leaves next alone, so a later line() goes on where the last line()
  // stopped. scale changes the text size, not the height of the row.
  void at(std::size_t k, std::string_view text, std::uint32_t colour = theme::kMuted, std::uint16_t weight = 400,
          float scale = 1.0f) {
    draw_fitted_label(canvas, renderer, frame.label(k), text, scale * size, colour, weight, frame.clip);
  }
};

struct Facts {
  const types::Contact& contact;
  bool remote = false;  // a participant other than us: not the notes-to-self conversation
  // Null when the contact has no token or no conversation carries it. It points into
  // app.conversations, so it holds only while that list is unchanged.
  const conversation::Conversation* conversation = nullptr;
};

void contact_about(QorvatApp& app, RowWriter& rows, const Facts& f) {
  const types::Contact& c = f.contact;
  const PanelFrame& frame = rows.frame;
  const float s = frame.layout.unit, r = 2.0f * s;
  const LayoutRect top = frame.row(0);
  // With a unit of 16 the radius is 32 and the centre lies 50 below the top of row 0, so the disc
  // covers 18 to 82. The ring reaches a little further.
  avatar_with_ring(rows.canvas, c, app.ready_view.panel_avatar, top.x + top.w / 2.0f, top.y + 2.5f * 1.25f * s, r,
                   contact_link_colour(app.contacts, c, f.remote));
  // The rows above belong to the avatar. A remote contact then fills rows 5 to 10 and the
  // notes-to-self page rows 5 to 9, both within the 12 rows reported for this page.
  rows.next = 5;
  if (f.remote) {
    rows.line(c.published_name.empty() ? ui_text(ui_key<224>()).view()
                                       : ui_text(ui_key<225>(c.published_name)).view());
    rows.line(unset(c.identity_signature) ? ui_text(ui_key<226>()).view() : ui_text(ui_key<227>()).view());
    // Superseded and ended are tested before the pin, so a contact in either state does not show a
    // device count.
    if (c.identity_superseded) {
      rows.line(ui_text(ui_key<229>()).view());
    } else if (c.identity_ended) {
      rows.line(ui_text(ui_key<230>()).view());
    } else if (!unset(c.pin_genesis)) {
      // An empty fleet list still counts as one device, so the text does not speak of zero.
      const auto devices = static_cast<std::uint64_t>(std::max<std::size_t>(c.fleet_members.size(), 1));
      rows.line(ui_text(ui_key<95>(devices)).view());
    } else {
      rows.line(ui_text(ui_key<231>()).view());
    }
  } else {
    rows.line(ui_text(ui_key<223>()).view());
    rows.line(ui_text(ui_key<228>()).view());
  }
  rows.line(ui_text(ui_key<232>()).view(), theme::kInk, 600);
  rows.line(ui_text(ui_key<507>()).view(), theme::kInk, 600);
  rows.line(ui_text(ui_key<96>(zemk::pseudonym_words(c.identity_key))).view());
}

void contact_between(RowWriter& rows, const Facts& f) {
  const types::Contact& c = f.contact;
  rows.at(0, ui_text(ui_key<18>(std::uint8_t{1})).view(), theme::kInk, 600);
  std::uint64_t count = 0, sent = 0, delivered = 0;
  std::int64_t first = 0, last = 0;
  if (f.conversation != nullptr) {
    for (const conversation::MessageRow& row : f.conversation->rows) {
      // Skipped rows enter none of the figures. Since sent and delivered are counted only within
      // count, the subtraction count - sent cannot wrap below zero.
      if (row.control || row.deleted) continue;
      // first and last follow the order of the rows, not the smallest and largest timestamp, so
      // their difference can be negative.
      if (count == 0) first = row.timestamp;
      last = row.timestamp;
      ++count;
      if (row.is_outgoing) {
        ++sent;
        if (row.delivered) ++delivered;
      }
    }
  }
  if (count > 0) {
    rows.line(ui_text(ui_key<239>(count, sent, count - sent)).view());
    rows.line(ui_text(ui_key<93>(delivered)).view());
    // Whole days elapsed plus one: messages 5 hours apart read as 1 day, and 49 hours apart as 2 +
    // 1 = 3. The max keeps a negative difference from becoming a huge unsigned number.
    const auto days = static_cast<std::uint64_t>(std::max<std::int64_t>(last - first, 0) / kTicksPerDay) + 1;
    rows.line(ui_text(ui_key<94>(days)).view());
  } else if (f.conversation == nullptr || !f.conversation->history) {
    // With nothing to count, the text depends on the history instead: none held, held and
    // complete, or held but not complete.
    rows.line(ui_text(ui_key<235>()).view());
  } else {
    rows.line(f.conversation->history->hist_complete ? ui_text(ui_key<233>()).view() : ui_text(ui_key<234>()).view());
  }
  if (!f.remote) {
    rows.line(ui_text(ui_key<236>()).view());
  } else if (c.chain_woven) {
    rows.line(ui_text(ui_key<237>()).view());
  } else {
    // The status text may contain line feeds, but this page gives it a single row.
    rows.line(replace_line_feeds(ceremony_status_text(c)));
  }
  if (!f.remote) {
    rows.line(ui_text(ui_key<238>()).view());
  } else if (c.online) {
    const auto kind = static_cast<LinkBadge>(contact_address_kind(c));
    const std::string word = link_kind_name(kind);
    // A link kind without a name falls back to the plain online text, and one without a badge
    // colour to the muted colour.
    rows.line(word.empty() ? ui_text(ui_key<325>()).view() : ui_text(ui_key<332>(word)).view(),
              link_kind_badge_colour(kind).value_or(theme::kMuted));
  } else {
    rows.line(ui_text(ui_key<331>()).view());
  }
  if (f.remote && c.online) rows.line(ui_text(ui_key<330>()).view(), theme::kMuted, 400, 0.8f);
  // At its fullest, with messages and a remote contact online, the page ends here on row 7, within
  // the 9 rows contact_panel_rows gives it.
  rows.line(ui_text(ui_key<240>()).view(), theme::kMuted, 400, 0.9f);
}

void molecule_picker(QorvatApp& app, RowWriter& rows, ControlPainter& p, const types::Contact& c) {
  if (app.molecules.empty()) {
    rows.at(10, ui_text(ui_key<280>()).view());
    return;
  }
  const std::vector<ListGroup> groups = list_groups(app);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const LayoutRect row = rows.frame.row(10 + i);
    const auto conv = std::ranges::find(app.conversations, groups[i].id, &conversation::Conversation::token);
    // A group whose conversation already lists this contact is still drawn, but its button is
    // dead. A group without a conversation counts as not chained.
    const bool chained = conv != app.conversations.end() &&
                         std::ranges::find(conv->participants, c.identity_key) != conv->participants.end();
    // A live button also needs a position below kPickerGroupsWithIds and an assigned base id.
    // Groups past that limit appear as plain labels.
    const bool live = i < kPickerGroupsWithIds && !chained && app.blocks.bind_picker_hit_base != host::kNoHit;
    const std::string count = groups[i].member_chains < 2 ? ui_text(ui_key<249>()).to_string()
                                                           : text::format_count(groups[i].member_chains);
    const std::string label = groups[i].title + " \u00b7 " + count;
    // The id carries only the position in list_groups, so a press must be resolved against the
    // same order. Group buttons start at offset 4, so the group at index 2 gets base + 6.
    const host::HitId id = live ? static_cast<host::HitId>(app.blocks.bind_picker_hit_base + 4 + i) : host::kNoHit;
    draw_face(p, layout_rect(row.x + 0.1f * row.w, row.y, 0.8f * row.w, 0.9f * row.h), label, "Oxanium", id, live,
              kDefaultFaces);
  }
}

void contact_manage(QorvatApp& app, RowWriter& rows, const Facts& f, ControlPainter& p) {
  const types::Contact& c = f.contact;
  const PanelFrame& frame = rows.frame;
  rows.at(0, ui_text(ui_key<18>(std::uint8_t{2})).view(), theme::kInk, 600);
  // A sibling gets one line of text. Returning here keeps the boot and clear buttons from being
  // drawn or receiving ids.
  if (c.sibling) {
    rows.at(1, ui_text(ui_key<243>()).view());
    return;
  }
  const host::HitId boot = app.blocks.boot_hit;
  const auto button_in = [](const LayoutRect& row) {
    return layout_rect(row.x + 0.1f * row.w, row.y, 0.5f * row.w, 0.95f * row.h);
  };
  draw_button(p, button_in(frame.row(2)), ui_text(ui_key<244>(app.boot_armed.is_armed())).view(), boot, kDefaultFaces);
  // Position within clears of the button that is armed: 0 for waves, 1 for history. It stays empty
  // when neither is armed.
  std::optional<std::uint8_t> armed;
  if (app.clear_armed.is_armed_for(ClearArm::waves)) armed = 0;
  if (app.clear_armed.is_armed_for(ClearArm::history)) armed = 1;
  const std::array<LayoutRect, 3> clears = {frame.row(5), frame.row(6), frame.row(7)};
  if (f.remote) {
    rows.at(3, ui_text(ui_key<287>()).view());
    rows.at(4, ui_text(ui_key<288>()).view());
    clear_buttons(p, clears, armed, boot, rows.size, kDefaultFaces, frame.clip);
    // kNoHit has to be tested before adding 1, because the sum would be a different value and
    // could pass for a real id.
    draw_button(p, button_in(frame.row(8)), ui_text(ui_key<245>()).view(),
                boot == host::kNoHit ? host::kNoHit : static_cast<host::HitId>(boot + 1), kDefaultFaces);
    if (app.bind_picker_open) {
      rows.at(9, ui_text(ui_key<272>()).view());
      molecule_picker(app, rows, p, c);
    }
  } else {
    // The notes-to-self page offers the same clear buttons in the same rows but neither the button
    // in row 8 nor the molecule picker.
    rows.at(3, ui_text(ui_key<241>()).view());
    clear_buttons(p, clears, armed, boot, rows.size, kDefaultFaces, frame.clip);
  }
}

}  // namespace

std::string ceremony_status_text(const types::Contact& c) {
  std::uint8_t step = 5;  // our keys are out, theirs are awaited
  // The clutch state is tested before keygen_in_flight, so a key generation still running does not
  // set a completed contact back to step 0.
  if (c.clutch_state == types::ClutchState::Complete) {
    step = 11;
  } else if (c.clutch_state == types::ClutchState::AwaitingProof) {
    step = 9;
  } else if (c.keygen_in_flight) {
    step = 0;
  }
  return ui_text(ui_key<174>(step)).to_string();
}

std::string contact_panel_title(AppState& app, const types::Contact& c) {
  // The device name needs a live session and a sibling with a public key. Otherwise the ordinary
  // name is used, which may be the placeholder.
  if (app.live_session && c.sibling && c.pubkey) {
    return fleet_device_name(*c.pubkey, c.identity_key, app.settings ? &*app.settings : nullptr);
  }
  return shown_contact_name(c);
}

float contact_panel_rows(const QorvatApp& app) {
  // The picker's entries start at row 10, so three molecules fill rows 10 to 12 and the page needs
  // 13.
  if (app.panel_page == 2 && app.bind_picker_open) return static_cast<float>(app.molecules.size()) + 10.0f;
  return app.panel_page == 0 ? 12.0f : 9.0f;
}

void draw_contact_panel(QorvatApp& app, const vimra::paint::Canvas& target, vimra::text::TextRenderer& renderer,
                        host::HitMask* mask, const vimra::paint::PixelRect& clip, const host::Viewport& viewport,
                        host::HitId pressed) {
  vimra::paint::Canvas canvas = target;
  // Hit ids are placed by canvas position, so a mask of another size would register them in other
  // places. Without a mask the panel is drawn all the same.
  if (mask != nullptr && (mask->width() != canvas.width() || mask->height() != canvas.height())) mask = nullptr;
  const std::optional<std::size_t> index = current_contact_index(app);
  // An index beyond the contact list is treated like no selection, and nothing is drawn.
  if (!index || *index >= app.contacts.size()) return;
  const types::Contact& c = app.contacts[*index];
  const std::optional<types::Id32> own = types::party_id(app.identity, c.sibling);
  // remote needs our own party id to tell others from us. Without that id it stays false and the
  // pages take their notes-to-self branches.
  Facts f{c, own && types::remote_participant_count(c, *own) != 0, nullptr};
  if (const auto token = contact_token(app, c)) {
    const auto conv = std::ranges::find(app.conversations, *token, &conversation::Conversation::token);
    if (conv != app.conversations.end()) f.conversation = &*conv;
  }

  PanelSpec spec;
  const std::string title = contact_panel_title(app, c);
  spec.title = title;
  spec.title_colour = contact_name_colour(app, c);
  spec.tab_base = app.blocks.panel_tab_hit_base;
  for (std::uint8_t i = 0; i < 3; ++i) spec.tabs[i] = ui_text(ui_key<18>(i)).to_string();
  spec.selected = app.panel_page;
  const PanelFrame frame = draw_panel_frame(app, canvas, renderer, mask, clip, viewport, pressed, spec);

  RowWriter rows{canvas, renderer, frame, frame.layout.title_size};
  // Keyboard focus takes precedence over the mouse in choosing the highlighted control.
  const host::HitId lit = app.focus.value_or(app.hovered_hit);
  ControlPainter painter{canvas, renderer, mask, lit, pressed};
  switch (app.panel_page) {
    case 0: contact_about(app, rows, f); break;
    case 1: contact_between(rows, f); break;
    default: contact_manage(app, rows, f, painter); break;
  }
}

}  // namespace qorvat::ui
