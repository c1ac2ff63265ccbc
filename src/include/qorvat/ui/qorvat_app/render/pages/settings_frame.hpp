#pragma once
// The Settings screen's frame: the top bar with its title, the back cell and
// the tab list in the left column, the divider, the notice line, and the
// content column a page draws into. The layout is worked out afresh from the
// window every frame; the pane limits are written back into the application.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/host/viewport.hpp"
#include "vimra/paint/canvas.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace qorvat::ui {

class QorvatApp;

struct SettingsRect {
  float x = 0, y = 0, w = 0, h = 0;
  float unit = 0;  // 2·w·h / (w + h)
};

struct SettingsLayout {
  float width = 0;   // W
  float height = 0;  // H' = max(H, 1)
  float top = 0;
  float unit = 0;    // S
  float bar_height = 0;
  SettingsRect bar, column, panel, content;
  bool portrait = false;
  float title_size = 0;  // T = 0.72·S
  float body_size = 0;   // B = 0.54·S
};

// The layout of a window of width × height at `zoom` (a zoom below 0.2 counts as 0.2).
SettingsLayout settings_layout(float width, float height, float zoom) noexcept;

// What a page draws with: its sizes, its column, how far it is scrolled and
// the first id of its block.
struct SettingsPageArea {
  float title_size = 0, body_size = 0, unit = 0;
  SettingsRect column;
  float scroll = 0;
  vimra::host::HitId base = vimra::host::kNoHit;
  vimra::host::HitId pressed = vimra::host::kNoHit;
  vimra::host::HitId hovered = vimra::host::kNoHit;
  float canvas_width = 0, canvas_height = 0;
  vimra::paint::PixelRect clip;  // the right panel below the bar
  SettingsRect panel;
  float zoom = 1;
};

// The page's id `base` + slot; none while the page has no block.
vimra::host::HitId page_id(const SettingsPageArea& area, vimra::host::HitId slot);

// Writes `id` over the rectangle's whole pixels inside the clip (none: nothing).
void mark_in_clip(vimra::host::HitMask* mask, const vimra::paint::PixelRect& clip, float x0, float y0, float x1,
                  float y1, vimra::host::HitId id);

// The content column as pixels, inside the page's clip.
vimra::paint::PixelRect column_clip(const SettingsPageArea& area);

// A separator under a band: across the right panel at y, max(zoom, 1) whole
// pixels high, in 0x20000000.
void draw_page_separator(const vimra::paint::Canvas& canvas, const SettingsPageArea& area, float y);

// How much of a page there is and how much shows at once.
struct PageExtent {
  float content = 0;
  float visible = 0;
};

// The page's row count the right pane's limit starts from (before a page
// reports its own height).
float settings_page_rows(const QorvatApp& app, std::uint8_t page);

// The two pane limits of the layout: the tab list's for `tabs` tabs and the
// page's from its rows, or from its extent when it reported one.
struct PaneLimits {
  float tabs = 0, page = 0;
};
PaneLimits settings_pane_limits(const SettingsLayout& layout, std::size_t tabs, float rows,
                                std::optional<PageExtent> extent) noexcept;

// Whether the page places and paints its switches and boxes itself (the
// frame's generic widget painting leaves them alone).
bool page_paints_its_widgets(std::uint8_t page) noexcept;
// A cell of the left column's tab list.
struct PanelTab {
  std::string label;
  vimra::host::HitId id = vimra::host::kNoHit;
  bool selected = false;
};

// The left column the Settings screen shares with the contact and molecule
// panels: the back cell (pressed fill while `back` is held), the tabs scrolled
// by `scroll` and clipped below the back cell, and the divider.
void draw_panel_column(const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                       vimra::host::HitMask* mask, const vimra::paint::PixelRect& clip, const SettingsLayout& layout,
                       std::span<const PanelTab> tabs, float scroll, vimra::host::HitId back,
                       vimra::host::HitId pressed);

// Clears the mask from the bar's bottom to the canvas's, within the clip: the
// ids outside it belong to what this frame does not draw again.
void clear_below_bar(vimra::host::HitMask* mask, const SettingsLayout& layout, const vimra::paint::Canvas& canvas,
                     const vimra::paint::PixelRect& clip);

// Draws the screen front to back and writes both pane limits.
void draw_settings_screen(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                          vimra::host::HitMask* mask, const vimra::paint::PixelRect& clip,
                          const vimra::host::Viewport& viewport, vimra::host::HitId pressed);

}  // namespace qorvat::ui
