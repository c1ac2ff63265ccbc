/*
 * Lays out and paints the settings screen: a bar with the title on top, a column with the back
 * cell and the tabs on the left, and the current page in the panel on the right. settings_layout
 * derives the rectangles and sizes from the window and zoom, and draw_settings_screen passes them
 * on to the column and the page. Areas that answer a press are written into the hit mask as ids,
 * after the old ids below the bar are cleared. Once the page is drawn, the scroll limits of both
 * panes are stored in the app.
 */
#include "qorvat/ui/qorvat_app/render/pages/settings_frame.hpp"

#include <algorithm>
#include <cmath>

#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/pages/base_page.hpp"
#include "qorvat/ui/qorvat_app/render/pages/diagnostics_page.hpp"
#include "qorvat/ui/qorvat_app/render/pages/fleet_page.hpp"
#include "qorvat/ui/qorvat_app/render/pages/ideas_page.hpp"
#include "qorvat/ui/qorvat_app/render/pages/short_pages.hpp"
#include "qorvat/ui/qorvat_app/render/pages/vault_page.hpp"
#include "qorvat/ui/qorvat_app/render/pages/wave_page.hpp"
#include "qorvat/ui/qorvat_app/render/pages/you_page.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_pages.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"
#include "qorvat/ui/qorvat_app/render/text_fitting.hpp"
#include "qorvat/ui/qorvat_app/screen_walk.hpp"
#include "qorvat/ui/qorvat_app/settings/profile_fields.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "vimra/host/chrome_frame.hpp"
#include "vimra/paint/fill.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using vimra::paint::PixelRect;

constexpr std::uint32_t kPressedFill = 0xFFBEB860u;
constexpr std::uint32_t kBackCellFill = 0x80FFFFFFu;
constexpr std::uint32_t kSelectedTabFill = 0x20000000u;
constexpr std::uint32_t kDividerColour = 0x40000000u;
constexpr std::uint32_t kSeparatorColour = 0x20000000u;

// ⌊v⌋ for the painter and the mask, negatives as 0.
std::int64_t whole(float v) { return v > 0.0f ? static_cast<std::int64_t>(v) : 0; }
// A negative float cast straight to an unsigned type would be undefined, so the value goes through
// whole first. NaN also ends up as 0, since it fails the test v > 0.
std::size_t whole_size(float v) { return static_cast<std::size_t>(whole(v)); }

// The last field is the harmonic mean of the sides, with 0 standing in when they sum to 0.
SettingsRect settings_rect(float x, float y, float w, float h) {
  const float sum = w + h;
  return {x, y, w, h, sum != 0.0f ? 2.0f * w * h / sum : 0.0f};
}

// Cells start at x = 0, so this suits the left column and not the panel.
void fill_cell(const vimra::paint::Canvas& canvas, float y, float width, float height, std::uint32_t colour,
               const PixelRect& clip) {
  vimra::paint::fill_rect_under(canvas, 0, whole(y), whole_size(width), whole_size(height), colour, clip);
}

// Does no clipping of its own: callers cut the rectangle to what is visible. Unlike mark_in_clip
// it also writes kNoHit, which erases ids already there.
void mark(host::HitMask* mask, float x0, float y0, float x1, float y1, host::HitId id) {
  if (mask == nullptr) return;
  host::fill_hit_rect(*mask, whole(x0), whole(y0), whole(x1), whole(y1), id);
}

// Pages that return an extent get an exact scroll limit; for the others the limit is estimated
// from settings_page_rows. An unknown page number draws nothing, so a new page needs a case here.
std::optional<PageExtent> draw_page(QorvatApp& app, std::uint8_t page, const vimra::paint::Canvas& canvas,
                                    vimra::text::TextRenderer& renderer, host::HitMask* mask,
                                    const SettingsPageArea& area) {
  switch (static_cast<SettingsPage>(page)) {
    case SettingsPage::security: return draw_security_page(app, canvas, renderer, mask, area);
    case SettingsPage::updates: return draw_updates_page(app, canvas, renderer, mask, area);
    case SettingsPage::conversations: draw_conversations_page(app, canvas, renderer, mask, area); return std::nullopt;
    case SettingsPage::you: draw_you_page(app, canvas, renderer, mask, area); return std::nullopt;
    case SettingsPage::fleet: return draw_fleet_page(app, canvas, renderer, mask, area);
    case SettingsPage::language: return draw_language_page(canvas, renderer, mask, area);
    case SettingsPage::about: return draw_about_page(app, canvas, renderer, mask, area);
    case SettingsPage::diagnostics: return draw_diagnostics_page(app, canvas, renderer, mask, area);
    case SettingsPage::recovery: return draw_recovery_page(app, canvas, renderer, mask, area);
    case SettingsPage::appearance: draw_appearance_page(app, canvas, renderer, mask, area); return std::nullopt;
    case SettingsPage::notifications: return draw_notifications_page(app, canvas, renderer, mask, area);
    case SettingsPage::ideas: return draw_ideas_page(app, canvas, renderer, mask, area);
    case SettingsPage::vault: return draw_vault_page(app, canvas, renderer, mask, area);
    case SettingsPage::wave: return draw_wave_page(app, canvas, renderer, mask, area);
    case SettingsPage::dozenal: return draw_base_page(app, canvas, renderer, mask, area);
    default: return std::nullopt;
  }
}

}  // namespace

// A missing base stays missing. Adding the slot to it would turn kNoHit into an id that looks
// real. Otherwise base 500 and slot 3 give 503.
host::HitId page_id(const SettingsPageArea& area, host::HitId slot) {
  return area.base == host::kNoHit ? host::kNoHit : static_cast<host::HitId>(area.base + slot);
}

// Cuts the target to the clip, so a control scrolled partly out of view answers only where it can
// be seen: one from y = 90 to 120 with the clip ending at 100 is marked from 90 to 100. An id of
// kNoHit is skipped, so it does not erase marks made earlier.
void mark_in_clip(host::HitMask* mask, const PixelRect& c, float x0, float y0, float x1, float y1, host::HitId id) {
  if (mask == nullptr || id == host::kNoHit) return;
  const auto lo = [](float v, std::size_t edge) { return std::max(whole(v), static_cast<std::int64_t>(edge)); };
  const auto hi = [](float v, std::size_t edge) { return std::min(whole(v), static_cast<std::int64_t>(edge)); };
  host::fill_hit_rect(*mask, lo(x0, c.min_x), lo(y0, c.min_y), hi(x1, c.max_x), hi(y1, c.max_y), id);
}

// The content column cut to the area's clip, for drawing that must stay inside the page margins as
// well as the panel.
PixelRect column_clip(const SettingsPageArea& area) {
  const SettingsRect& c = area.column;
  return vimra::paint::intersect(area.clip,
                                 PixelRect{whole_size(c.x), whole_size(c.y), whole_size(c.x + c.w), whole_size(c.y + c.h)});
}

// Runs across the whole panel, margins included. The thickness follows the zoom but does not drop
// below one pixel, as a thinner line would be cut to 0 and vanish.
void draw_page_separator(const vimra::paint::Canvas& canvas, const SettingsPageArea& area, float y) {
  const float high = std::max(area.zoom, 1.0f);
  vimra::paint::fill_rect_under(canvas, whole(area.panel.x), whole(y), whole_size(area.panel.w), whole_size(high),
                                kSeparatorColour, area.clip);
}

// Derives the whole layout from the window size and zoom. A window of 1200 by 800 at zoom 1 gives
// t = 960 / 32 = 30 and u = 61.5, so the unit is about 40.3, the bar about 84.7 high, the column
// 400 wide and the panel 800. The height is raised to at least 1, so an empty window still has a
// usable layout.
SettingsLayout settings_layout(float width, float height, float zoom) noexcept {
  SettingsLayout l;
  const float w = width, h = std::max(height, 1.0f);
  l.width = w;
  l.height = h;
  l.top = std::min(height - 1.0f, 0.0f);
  // Zoom has a floor of 0.2, so text cannot shrink to nothing.
  const float t = w + h != 0.0f ? std::max(zoom, 0.2f) * (2.0f * w * h / (w + h)) / 32.0f : 0.0f;
  const float u = h / 13.0f;
  // The harmonic mean of t and u stays below twice the smaller one. However far the zoom goes up,
  // the unit therefore stays under 2/13 of the height.
  l.unit = t + u > 0.0f ? 2.0f * t * u / (t + u) : 0.0f;
  const float s = l.unit;
  // The last two limits take over in narrow or short windows, where 2.1 units would take too much
  // of the screen.
  l.bar_height = std::min({2.1f * s, 0.13f * w, 0.15f * h});
  const float hb = l.bar_height;
  l.portrait = h > w;
  // A portrait window leaves the first 12% of the width out of the bar. A square window counts as
  // landscape.
  l.bar = l.portrait ? settings_rect(0.12f * w, l.top, 0.88f * w, hb) : settings_rect(0.0f, l.top, w, hb);
  l.column = settings_rect(0.0f, l.top + hb, w / 3.0f, h - hb);
  // The width is the remainder after the column rather than two thirds worked out separately, so
  // column and panel meet without a gap.
  l.panel = settings_rect(w / 3.0f, l.top + hb, w - w / 3.0f, h - hb);
  const SettingsRect& p = l.panel;
  // These are the same proportions as in inset_panel_layout: 6% at the sides, 3% above and below.
  // The 0.94 comes back in settings_pane_limits and has to agree with it.
  l.content = settings_rect(p.x + 0.06f * p.w, p.y + 0.03f * p.h, std::max(0.88f * p.w, 0.0f), 0.94f * p.h);
  l.title_size = 0.72f * s;
  l.body_size = 0.75f * l.title_size;
  return l;
}

// Conversations, language, about, dozenal and unknown page numbers give false. A new page that
// paints its own widgets has to be listed here as well as in draw_page.
bool page_paints_its_widgets(std::uint8_t page) noexcept {
  switch (static_cast<SettingsPage>(page)) {
    case SettingsPage::security:
    case SettingsPage::updates:
    case SettingsPage::you:
    case SettingsPage::fleet:
    case SettingsPage::recovery:
    case SettingsPage::appearance:
    case SettingsPage::notifications:
    case SettingsPage::diagnostics:
    case SettingsPage::ideas:
    case SettingsPage::vault:
    case SettingsPage::wave: return true;
    default: return false;
  }
}

// Estimates the page's height in rows of 1.25 units. The figure matters for pages whose draw
// function returns no extent; otherwise settings_pane_limits ignores it. The fixed numbers must be
// kept in line with what those pages draw, or their end cannot be scrolled into view.
float settings_page_rows(const QorvatApp& app, std::uint8_t page) {
  switch (static_cast<SettingsPage>(page)) {
    case SettingsPage::you: return static_cast<float>(build_profile_items(app.profile_rows).size());
    case SettingsPage::security: return 15.0f;
    case SettingsPage::diagnostics:
      if (!app.log_viewer_open) return 10.0f;
      // An open log viewer counts 2.5 rows plus half a row per line, so 40 lines make 22.5 rows.
      // Records take precedence over log_rows when both are there.
      return 2.5f + 0.5f * static_cast<float>(app.log_records ? app.log_records->lines.size() : app.log_rows.size());
    case SettingsPage::conversations: return 22.0f;
    case SettingsPage::about: return app.about_expanded ? 27.4f : 26.0f;
    default: return 8.0f;
  }
}

// Works out how far either pane can scroll, with 0 meaning that it fits. With unit 40, height 800
// and a bar of 84, 716 remain: 15 tabs need 16 * 60 = 960, so the limit is 244, and a page of 22
// rows needs 1100 against 673 visible, so about 427.
PaneLimits settings_pane_limits(const SettingsLayout& l, std::size_t tabs, float rows,
                                std::optional<PageExtent> extent) noexcept {
  const float s = l.unit, below_bar = l.height - l.bar_height;
  PaneLimits out;
  // The extra cell is the back cell, which stays fixed and takes room from the tabs. The 1.5 units
  // must equal the cell height in draw_panel_column.
  out.tabs = std::max(0.0f, static_cast<float>(tabs + 1) * 1.5f * s - below_bar);
  out.page = extent ? std::max(0.0f, extent->content - extent->visible)
                    : std::max(0.0f, rows * 1.25f * s - 0.94f * below_bar);
  return out;
}

// Paints the back cell, the tabs below it and the divider. In each cell the label is drawn before
// the fill, because fill_rect_under puts the colour beneath it. The scroll offset moves the tabs
// up but leaves the back cell in place.
void draw_panel_column(const vimra::paint::Canvas& target, vimra::text::TextRenderer& renderer, host::HitMask* mask,
                       const PixelRect& clip, const SettingsLayout& l, std::span<const PanelTab> tabs, float scroll,
                       host::HitId back, host::HitId pressed) {
  vimra::paint::Canvas canvas = target;
  const float s = l.unit, w = l.width;
  // Back cell.
  const float cell = 1.5f * s, label_x = std::max(0.06f * w / 3.0f, 0.0f) + 0.6f * 0.58f * s;
  const float back_top = l.top + l.bar_height;
  renderer.draw(canvas, text::ui_text(text::ui_key<624>()), oxanium_style(0.58f * s, theme::kAccent, 600), clip,
                label_x, back_top + 0.75f * s);
  // The first test matters when nothing is pressed and the back cell has no id: both are then
  // kNoHit and would compare equal.
  fill_cell(canvas, back_top, w / 3.0f, cell, pressed != host::kNoHit && pressed == back ? kPressedFill : kBackCellFill,
            clip);
  mark(mask, 0, back_top, w / 3.0f, back_top + cell, back);

  // Tabs, clipped to the column below the back cell.
  const float c0 = back_top + cell, c1 = l.panel.y + l.panel.h;
  // Keeps labels and fills of scrolled tabs from showing through in the back cell above.
  const PixelRect tab_clip =
      vimra::paint::intersect(clip, PixelRect{0, whole_size(c0), whole_size(w / 3.0f), whole_size(c1)});
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    const float yi = c0 - scroll + static_cast<float>(i) * cell;
    // Tabs wholly outside the column are skipped; those partly inside are kept and cut by the
    // clip. With c0 = 144, cells of 60 and a scroll of 70, the first tab spans 74 to 134 and is
    // skipped, while the second spans 134 to 194 and shows from 144 on.
    if (yi >= c1 || yi + cell <= c0) continue;
    const PanelTab& tab = tabs[i];
    const bool held = pressed != host::kNoHit && pressed == tab.id;
    renderer.draw(canvas, tab.label,
                  oxanium_style(0.58f * s, tab.selected ? theme::kInk : theme::kMuted, tab.selected ? 600 : 400),
                  tab_clip, label_x, yi + 0.75f * s);
    // The pressed colour wins over the selected one, so pressing the current tab still gives
    // feedback.
    if (held || tab.selected) fill_cell(canvas, yi, w / 3.0f, cell, held ? kPressedFill : kSelectedTabFill, tab_clip);
    if (tab.id != host::kNoHit) {
      // mark knows nothing of tab_clip, so the rectangle is cut by hand. Otherwise a tab scrolled
      // up under the back cell would take over the presses meant for it.
      mark(mask, 0, std::max(yi, c0), std::min(w, std::floor(w / 3.0f)), std::min(yi + cell, c1), tab.id);
    }
  }

  // Divider.
  vimra::paint::fill_rect_under(canvas, whole(w / 3.0f), whole(l.top + l.bar_height), 1, whole_size(l.column.h),
                                kDividerColour, clip);
}

// A repaint of one box (a key, the caret) leaves the buttons around it answering.
void clear_below_bar(host::HitMask* mask, const SettingsLayout& l, const vimra::paint::Canvas& canvas,
                     const PixelRect& clip) {
  if (mask == nullptr) return;
  // Clearing starts under the bar, so ids in the bar survive, and it stays inside both the clip
  // and the canvas. Without it, ids from the previous page or scroll position would still answer
  // where something else is now drawn.
  const std::int64_t top = std::max(whole(l.top + l.bar_height), static_cast<std::int64_t>(clip.min_y));
  const std::int64_t right = std::min(static_cast<std::int64_t>(canvas.width()), static_cast<std::int64_t>(clip.max_x));
  const std::int64_t bottom =
      std::min(static_cast<std::int64_t>(canvas.height()), static_cast<std::int64_t>(clip.max_y));
  host::fill_hit_rect(*mask, static_cast<std::int64_t>(clip.min_x), top, right, bottom, host::kNoHit);
}

void draw_settings_screen(QorvatApp& app, const vimra::paint::Canvas& target, vimra::text::TextRenderer& renderer,
                          host::HitMask* mask, const PixelRect& clip, const host::Viewport& viewport,
                          host::HitId pressed) {
  vimra::paint::Canvas canvas = target;
  // Mask and canvas share pixel coordinates. A mask of another size is dropped: the screen is
  // still painted, but no ids are written.
  if (mask != nullptr && (mask->width() != canvas.width() || mask->height() != canvas.height())) mask = nullptr;
  const SettingsLayout l = settings_layout(static_cast<float>(viewport.width), static_cast<float>(viewport.height),
                                           viewport.zoom);
  const float s = l.unit, w = l.width;
  const std::uint8_t page = app.screen.value;
  const std::vector<std::uint8_t>& tabs = app.settings_tabs;

  clear_below_bar(mask, l, canvas, clip);

  // Notice.
  if (app.status_notice) {
    // Measured from the bottom of the panel or the window, whichever is higher up, so the notice
    // stays in view.
    const float y = std::min(l.panel.y + l.panel.h, static_cast<float>(viewport.height)) - 0.72f * s;
    // The notice is shrunk to at most 96% of the panel's width, so a long one still fits on its
    // single line.
    renderer.draw_run(canvas, *app.status_notice,
                      shrunk_to_fit(renderer, *app.status_notice, oxanium_style(0.72f * s, theme::kAccent, 600),
                                    0.96f * l.panel.w),
                      clip, l.panel.x + 0.5f * l.panel.w, y);
  }

  // Title: beside the chrome's badge while it shows one, else centred in the bar.
  const float title = std::min(1.05f * s, 0.72f * l.bar_height);
  const auto title_style = oxanium_style(title, theme::kInk, 600);
  const std::optional<host::TitlePlace> beside = app.chrome ? host::title_beside_badge(*app.chrome) : std::nullopt;
  if (beside) {
    renderer.draw(canvas, text::ui_text(text::ui_key<623>()), title_style, clip, beside->x, beside->y);
  } else {
    renderer.draw_run(canvas, text::ui_text(text::ui_key<623>()), title_style, clip, w / 3.0f,
                      l.top + 0.5f * l.bar_height);
  }

  std::vector<PanelTab> cells;
  cells.reserve(tabs.size());
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    // The id follows the tab's position in settings_tabs, not its page number: with base 200 the
    // third tab gets 202, whichever page it shows. A press must therefore be looked up in the same
    // list. Without a base the tabs are drawn but take no press.
    const host::HitId id = app.blocks.settings_tab_hit_base == host::kNoHit
                               ? host::kNoHit
                               : app.blocks.settings_tab_hit_base + static_cast<host::HitId>(i);
    cells.push_back({text::ui_text(text::ui_key<17>(tabs[i])).to_string(), id, tabs[i] == page});
  }
  draw_panel_column(canvas, renderer, mask, clip, l, cells, app.settings_scroll_a, app.blocks.panel_back_hit, pressed);

  // The page.
  SettingsPageArea area;
  area.title_size = l.title_size;
  area.body_size = l.body_size;
  area.unit = s;
  // Here column means the page's content area inside the panel, not the tab column on the left.
  area.column = l.content;
  area.scroll = app.settings_scroll_b;
  area.base = app.blocks.settings_page_hit_base;
  area.pressed = pressed;
  area.hovered = app.hovered_hit;
  area.canvas_width = static_cast<float>(canvas.width());
  area.canvas_height = static_cast<float>(canvas.height());
  area.panel = l.panel;
  area.zoom = viewport.zoom;
  // The page gets a clip cut down to the panel, so scrolled content that honours it cannot spill
  // over the bar or the tabs.
  area.clip = vimra::paint::intersect(
      clip, PixelRect{whole_size(l.panel.x), whole_size(l.panel.y), whole_size(l.panel.x + l.panel.w),
                      whole_size(l.panel.y + l.panel.h)});
  // The page must be drawn before the limits are worked out, since its extent is known only
  // afterwards. This frame therefore uses the scroll offsets as they came in, and the new limits
  // are there for later changes to them.
  const std::optional<PageExtent> extent = draw_page(app, page, canvas, renderer, mask, area);
  const PaneLimits limits = settings_pane_limits(l, tabs.size(), settings_page_rows(app, page), extent);
  app.settings_scroll_a_max = limits.tabs;
  app.settings_scroll_b_max = limits.page;
}

}  // namespace qorvat::ui
