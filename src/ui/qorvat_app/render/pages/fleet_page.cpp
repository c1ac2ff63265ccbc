/*
 * Draws the fleet settings page: a heading, a summary of signature schemes when the view has a
 * floor, one block per device, and a closing hint with an add button. prepare_fleet_page rebuilds
 * app.fleet_page.view while this page is open and draw_fleet_page takes its rows from that view,
 * so preparing has to come first or the rows are those of an earlier call. One cursor runs down
 * the page, and the distance it travels becomes the page's extent. A row's state picks its text,
 * colours and buttons, and each button's id is built from a slot and the row number.
 */
#include "qorvat/ui/qorvat_app/render/pages/fleet_page.hpp"

#include <algorithm>
#include <charconv>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/colours/link_badges.hpp"
#include "qorvat/ui/qorvat_app/render/notices.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_controls.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using sync::DeviceKey;
using text::ui_key;
using text::ui_text;

bool listed_in(const std::vector<DeviceKey>& ids, const DeviceKey& id) { return std::ranges::find(ids, id) != ids.end(); }

// A decimal number of the build word, "+" allowed in front, that fits 32 bits.
std::optional<std::uint32_t> version_number(std::string_view part) {
  // Only one plus is dropped: "+5" gives 5, while "+" alone fails the empty test and "++5" the
  // digit test.
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  if (part.empty() || !std::ranges::all_of(part, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  // The digits are already checked, so what can fail here is the range: 4294967295 passes and
  // 4294967296 gives nothing.
  if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

// Reads "v" and three dotted numbers. "v1.20.3" gives 1, 20 and 3; a word with fewer or more
// parts, or with a part that is no number, gives nothing.
std::optional<network::UpdateVersion> version_word(std::string_view word) {
  if (word.size() < 2 || word.front() != 'v') return std::nullopt;
  word.remove_prefix(1);
  std::array<std::uint32_t, 3> parts{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t dot = word.find('.');
    const bool last = i + 1 == parts.size();
    if (last != (dot == std::string_view::npos)) return std::nullopt;
    // On the last part dot is npos, and substr then takes all that is left.
    const auto n = version_number(word.substr(0, dot));
    if (!n) return std::nullopt;
    parts[i] = *n;
    if (!last) word.remove_prefix(dot + 1);
  }
  return network::UpdateVersion{parts[0], parts[1], parts[2]};
}

// What the state line says of a row, and its colour.
std::pair<std::string, std::uint32_t> state_line(const sync::FleetPageRow& row, bool revoked) {
  // The first match wins, so the order matters: a revoked device that is still online reads as
  // revoked, and this device is named as such whatever its other flags say.
  if (row.this_device) return {ui_text(ui_key<322>()).to_string(), theme::kMuted};
  if (row.retired) return {ui_text(ui_key<323>()).to_string(), theme::kMuted};
  if (revoked) return {ui_text(ui_key<324>()).to_string(), theme::kConfirmButton.second};
  if (!row.online) return {ui_text(ui_key<331>()).to_string(), theme::kMuted};
  // A route above kRouteNone is pulled down to it first, so the cast never yields a badge beyond
  // that number.
  const auto kind = static_cast<LinkBadge>(std::min<std::uint8_t>(row.route, sync::kRouteNone));
  const std::string word = link_kind_name(kind);
  const std::uint32_t colour = link_kind_badge_colour(kind).value_or(theme::kAccent);
  // A kind without a name gets the general wording but keeps the colour found for it.
  if (word.empty()) return {ui_text(ui_key<325>()).to_string(), colour};
  return {ui_text(ui_key<332>(word)).to_string(), colour};
}

// Turns a slot into the hit id of one row: the slot is the id for row 0 and the row number is
// added to it. Slots must therefore lie at least kFleetRowsWithIds apart, or one button's ids run
// into the next one's. Rows past that limit get kNoHit and are drawn without an id. The area is
// held by reference and must outlive this object.
struct RowIds {
  std::size_t row;
  const SettingsPageArea& area;
  host::HitId operator()(host::HitId slot) const {
    return row < kFleetRowsWithIds ? page_id(area, static_cast<host::HitId>(slot + row)) : host::kNoHit;
  }
};

// Chooses the pills by the row's state. A retired device offers only the release and this device
// only the rename; any other row gets the bridge, the rename and exactly one of departure,
// reinstate or revoke. Armed states are asked for by device, so arming one row leaves the labels
// of the others alone.
std::vector<PillItem> row_buttons(const QorvatApp& app, const sync::FleetPageRow& row, bool revoked, RowIds ids) {
  const sync::FleetPageFields& f = app.fleet_page;
  const auto pill = [](std::string label, host::HitId id, const theme::ButtonColours& colours) {
    return PillItem{std::move(label), id, true, colours};
  };
  const auto plain = [](std::string label, host::HitId id) {
    return PillItem{std::move(label), id, true, kDefaultFaces};
  };
  const PillItem rename = plain(ui_text(ui_key<358>()).to_string(), ids(kFleetRenameSlot));
  if (row.retired) {
    return {pill(ui_text(ui_key<350>(f.release_armed.is_armed_for(row.device))).to_string(), ids(kFleetReleaseSlot),
                 theme::kConfirmButton)};
  }
  if (row.this_device) return {rename};
  std::vector<PillItem> out;
  out.push_back(pill(ui_text(ui_key<351>()).to_string(), ids(kFleetBridgeSlot),
                     row.online ? theme::kActionButton : theme::kDisabledButton));
  out.push_back(rename);
  // A pending departure comes before the revoked test, so its pill takes the place of both
  // reinstate and revoke.
  if (app.departure_request && app.departure_request->device == row.device) {
    const bool armed = f.departure_armed.is_armed_for(row.device);
    out.push_back(pill(ui_text(ui_key<352>(armed)).to_string(), ids(kFleetDepartureSlot),
                       armed ? theme::kConfirmButton : theme::kFleetButton));
  } else if (revoked) {
    const bool armed = f.reinstate_armed.is_armed_for(row.device);
    out.push_back(pill(ui_text(ui_key<353>(armed)).to_string(), ids(kFleetReinstateSlot),
                       armed ? theme::kConfirmButton : kDefaultFaces));
  } else {
    out.push_back(pill(ui_text(ui_key<354>(f.revoke_armed.is_armed_for(row.device))).to_string(),
                       ids(kFleetRevokeSlot), theme::kConfirmButton));
  }
  return out;
}

// Lays the pills out at the cursor, which moves below them.
void pill_line(ControlPainter& p, TextCursor& cursor, float size, std::span<const PillItem> items,
               std::string_view family) {
  // pill_row moves a LayoutCursor, so the place is copied in and only y is copied back; x and
  // width of the text cursor stay as they were.
  LayoutCursor at{cursor.x, cursor.y, cursor.width};
  pill_row(p, at, size, items, family, p.pressed);
  cursor.y = at.y;
}

// cx and cy are the middle of the box, so callers add half the width to a left edge.
void place_box(vimra::widgets::TextBox& box, vimra::text::TextRenderer& renderer, float cx, float cy, float w,
               float h, float text_size) {
  box.set_rect(cx, cy, w, h);
  box.set_text_size(renderer, text_size);
}

}  // namespace

// Drops the first word and rewrites the version in the second: "name v1.2.3 rest" becomes "v", the
// shown version and " rest". A build without a space, or whose second word is no version, comes
// back unchanged.
std::string fleet_build_line(std::string_view build) {
  const std::size_t first = build.find(' ');
  if (first == std::string_view::npos) return std::string(build);
  const std::string_view rest = build.substr(first + 1);
  const std::size_t second = rest.find(' ');
  const std::optional<network::UpdateVersion> v = version_word(rest.substr(0, second));
  if (!v) return std::string(build);
  std::string out = "v" + shown_version(*v);
  if (second != std::string_view::npos) out += " " + std::string(rest.substr(second + 1));
  return out;
}

void prepare_fleet_page(QorvatApp& app, const vimra::host::HostCtx&) {
  // The view is built only while this page is open; on other screens the last one is left
  // standing.
  if (!app.screen.is(ScreenTag::settings) || app.screen.value != static_cast<std::uint8_t>(SettingsPage::fleet)) {
    return;
  }
  app.fleet_page.view = sync::fleet_page_view(app);
}

PageExtent draw_fleet_page(QorvatApp& app, const vimra::paint::Canvas& target, vimra::text::TextRenderer& renderer,
                           host::HitMask* mask, const SettingsPageArea& area) {
  vimra::paint::Canvas canvas = target;
  const sync::FleetPageView& view = app.fleet_page.view;
  const float b = area.body_size, cx = area.column.x, cw = area.column.w;
  // The top of the content after scrolling. The extent is measured from here, so the scroll
  // cancels out: with the column at 100 and a scroll of 40 the page starts at 60, and content
  // ending at 560 gives 500.
  const float start = area.column.y - area.scroll;
  const vimra::paint::PixelRect& clip = area.clip;
  TextCursor cursor{cx, start, cw};
  const auto paragraph = [&](std::string_view text, float size, std::uint32_t colour, std::uint16_t weight) {
    draw_settings_text(cursor, canvas, renderer, text, size, colour, weight, clip);
  };
  ControlPainter painter{canvas, renderer, mask, area.hovered, area.pressed};

  paragraph(ui_text(ui_key<317>()), area.title_size, theme::kInk, 600);
  paragraph(ui_text(ui_key<318>()), 0.82f * b, theme::kMuted, 400);
  if (view.floor) {
    const auto full = static_cast<std::uint64_t>(std::ranges::count_if(
        view.declarations, [](const sync::SignatureDeclaration& d) { return d.schemes == sync::kFullBasket; }));
    // The emphasis follows the floor's own schemes, not the count of devices that declare the full
    // basket.
    const bool whole = view.floor->schemes == sync::kFullBasket;
    paragraph(ui_text(ui_key<319>(scheme_badge(view.floor->schemes), full, view.floor->devices)), 0.82f * b,
              whole ? theme::kInk : theme::kMuted, whole ? 600 : 400);
  }
  cursor.y += 0.8f * b;

  // Room for the separator grows with the zoom but is never under 1, so a zoom of 0.75 still
  // leaves 1.
  const float line = std::max(area.zoom, 1.0f);
  for (std::size_t r = 0; r < view.rows.size(); ++r) {
    const sync::FleetPageRow& row = view.rows[r];
    const RowIds ids{r, area};
    // Found once and given to both the state line and the buttons, so that the two agree.
    const bool revoked = listed_in(view.revoked, row.device);
    const auto kind = static_cast<LinkBadge>(std::min<std::uint8_t>(row.route, sync::kRouteNone));

    // The name band is 1.7 × B high, and the cursor passes it before it is filled. The box and the
    // plain name thus take the same height, and opening the box does not move the rows below.
    const float band = cursor.y;
    cursor.y += 1.7f * b;
    if (app.device_name_box && app.fleet_page.name_box_device == row.device) {
      const float left = cx + 0.3f * b;
      // The box starts 0.3 × B in and stops 0.85 × B before the right edge, but is at least 6 × B
      // wide. At B = 20 a column of 400 gives 377, while one of 100 would give 77 and gets 120.
      const float bw = std::max(cx + cw - 0.85f * b - left, 6.0f * b);
      place_box(*app.device_name_box, renderer, left + bw / 2.0f, band + 0.85f * b, bw, 0.9f * 1.7f * b, b);
      app.device_name_box->paint(renderer, canvas, clip, mask, app.device_name_box->id);
    } else {
      renderer.draw(canvas, row.name, oxanium_style(1.05f * b, link_kind_badge_colour(kind).value_or(theme::kMuted), 600),
                    clip, cx, band + 0.85f * b);
      // The whole band answers for the name, not just its letters.
      mark_in_clip(mask, clip, cx, band, cx + cw, band + 1.7f * b, ids(kFleetNameSlot));
    }
    cursor.y += 0.35f * b;

    const auto [state, colour] = state_line(row, revoked);
    paragraph(state, 0.85f * b, colour, 400);
    if (!row.note.empty() && !row.this_device) paragraph(row.note, 0.75f * b, theme::kMuted, 400);
    const auto declared = std::ranges::find(view.declarations, row.device, &sync::SignatureDeclaration::device);
    // Without a floor, or for a device with no declaration, the line is left out and takes no
    // space.
    if (view.floor && declared != view.declarations.end()) {
      paragraph(ui_text(ui_key<320>(scheme_badge(declared->schemes))), 0.7f * b,
                declared->schemes == sync::kFullBasket ? theme::kInk : theme::kMuted, 400);
    }
    if (listed_in(view.locked_out, row.device)) paragraph(ui_text(ui_key<321>()), 0.7f * b, theme::kMuted, 400);
    if (!row.build.empty()) paragraph(fleet_build_line(row.build), 0.7f * b, theme::kMuted, 400);

    // Held in a local because pill_line only takes a span over the pills.
    const std::vector<PillItem> buttons = row_buttons(app, row, revoked, ids);
    pill_line(painter, cursor, 0.9f * b, buttons, "Open Sans");

    const auto& departure = app.departure_request;
    if (departure && departure->device == row.device) {
      // A mode other than 1 or 2 adds no line. The words box below does not depend on the mode,
      // only on being open for this device.
      if (departure->mode == 1) paragraph(ui_text(ui_key<202>()), 0.85f * b, theme::kFleetButton.second, 600);
      if (departure->mode == 2) paragraph(ui_text(ui_key<203>()), 0.85f * b, theme::kMuted, 600);
      if (app.departure_words_box && app.fleet_page.words_box_device == row.device) {
        paragraph(ui_text(ui_key<204>()), b, theme::kInk, 400);
        // Spans 0.02 to 0.68 of the column's width. Its height of 1.8 × B is centred in the 2 × B
        // that the cursor then skips.
        place_box(*app.departure_words_box, renderer, cx + 0.35f * cw, cursor.y + b, 0.66f * cw, 1.8f * b, 0.95f * b);
        app.departure_words_box->paint(renderer, canvas, clip, mask, app.departure_words_box->id);
        cursor.y += 2.0f * b;
      }
    }

    cursor.y += 0.6f * b;
    // Separators stand between rows, so the last one gets none.
    if (r + 1 < view.rows.size()) {
      draw_page_separator(canvas, area, cursor.y);
      cursor.y += line + 0.6f * b;
    }
  }

  // Revoked and offline devices still count as others here; retired ones do not. An empty list
  // counts as having none and gets the stronger line.
  const bool others = std::ranges::any_of(view.rows, [](const auto& row) { return !row.this_device && !row.retired; });
  if (others) {
    paragraph(ui_text(ui_key<356>()), b, theme::kMuted, 400);
  } else {
    paragraph(ui_text(ui_key<355>()), b, theme::kConfirmButton.second, 500);
  }
  cursor.y += 0.5f * b;
  const std::array<PillItem, 1> add = {
      PillItem{ui_text(ui_key<357>()).to_string(), page_id(area, kFleetAddDeviceSlot), true, kDefaultFaces}};
  pill_line(painter, cursor, b, add, "Open Sans");
  return {cursor.y - start, area.column.h};
}

}  // namespace qorvat::ui
