/*
 * Draws what surrounds a panel's rows, namely the title bar text and the column of tabs, and
 * returns the geometry for the rows. The caller places its content with row() or label() and the
 * returned clip, which therefore must come from the same call as the drawing.
 */
#include "qorvat/ui/qorvat_app/render/panel_frame.hpp"

#include <algorithm>
#include <vector>

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {
namespace {

// Negative and not-a-number edges become 0 before the unsigned cast.
std::size_t px_edge(float v) { return v > 0.0f ? static_cast<std::size_t>(v) : 0; }

}  // namespace

// Rows are not checked against the visible part, so callers rely on the clip. With unit 20,
// content at 100 and scroll 30, row 2 starts at 120.
LayoutRect PanelFrame::row(std::size_t k) const {
  const SettingsRect& c = layout.content;
  const float h = 1.25f * layout.unit;
  return layout_rect(c.x, c.y - scroll + static_cast<float>(k) * h, c.w, h);
}

LabelRect PanelFrame::label(std::size_t k) const {
  const LayoutRect r = row(k);
  return {r.x, r.y, r.w, r.h};
}

PanelFrame draw_panel_frame(QorvatApp& app, const vimra::paint::Canvas& target, vimra::text::TextRenderer& renderer,
                            vimra::host::HitMask* mask, const vimra::paint::PixelRect& clip,
                            const vimra::host::Viewport& viewport, vimra::host::HitId pressed, const PanelSpec& spec) {
  vimra::paint::Canvas canvas = target;
  PanelFrame f;
  f.layout = settings_layout(static_cast<float>(viewport.width), static_cast<float>(viewport.height), viewport.zoom);
  f.scroll = app.settings_scroll_b;
  const SettingsLayout& l = f.layout;
  const SettingsRect& p = l.panel;
  f.clip = vimra::paint::intersect(clip, {px_edge(p.x), px_edge(p.y), px_edge(p.x + p.w), px_edge(p.y + p.h)});
  clear_below_bar(mask, l, canvas, clip);

  // The title's lines, 1.15 sizes apart, centred as a block in the bar.
  std::vector<std::string_view> lines;
  // Runs at least once, so an empty title still gives one line and lines.size() - 1 below cannot
  // wrap.
  for (std::string_view rest = spec.title;;) {
    const std::size_t cut = rest.find('\n');
    lines.push_back(rest.substr(0, cut));
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  const float size = std::min(1.05f * l.unit, 0.72f * l.bar_height), step = 1.15f * size;
  // Two lines of size 20 are 23 apart, so the first sits 11.5 above the bar's middle.
  const float first = l.top + 0.5f * l.bar_height - 0.5f * step * static_cast<float>(lines.size() - 1);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    renderer.draw_run(canvas, lines[i], oxanium_style(size, spec.title_colour, 600), clip, l.width / 3.0f,
                      first + static_cast<float>(i) * step);
  }

  std::array<PanelTab, 3> tabs;
  for (std::size_t i = 0; i < tabs.size(); ++i) {
    // Without a base the tabs have no hit id; otherwise the ids are consecutive.
    const vimra::host::HitId id =
        spec.tab_base == vimra::host::kNoHit ? vimra::host::kNoHit : static_cast<vimra::host::HitId>(spec.tab_base + i);
    tabs[i] = {spec.tabs[i], id, i == spec.selected};
  }
  draw_panel_column(canvas, renderer, mask, clip, l, tabs, app.settings_scroll_a, app.blocks.panel_back_hit, pressed);
  return f;
}

}  // namespace qorvat::ui
