#pragma once
// The frame the contact and molecule panels share with the Settings screen:
// its layout, the mask cleared below the bar, a title in the bar, the back
// cell with three tabs and the divider, and the content column cut into rows
// 1.25 units high that scroll with the right pane.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_controls.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_frame.hpp"
#include "qorvat/ui/qorvat_app/render/text_blocks.hpp"

namespace qorvat::ui {

class QorvatApp;

struct PanelFrame {
  SettingsLayout layout;
  float scroll = 0;
  vimra::paint::PixelRect clip;  // the right panel below the bar
  // Row k of the content column.
  LayoutRect row(std::size_t k) const;
  LabelRect label(std::size_t k) const;
};

struct PanelSpec {
  std::string_view title;  // split at line breaks, the lines centred as a block
  std::uint32_t title_colour = 0;
  vimra::host::HitId tab_base = vimra::host::kNoHit;
  std::array<std::string, 3> tabs;
  std::uint8_t selected = 0;
};

PanelFrame draw_panel_frame(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                            vimra::host::HitMask* mask, const vimra::paint::PixelRect& clip,
                            const vimra::host::Viewport& viewport, vimra::host::HitId pressed, const PanelSpec& spec);

}  // namespace qorvat::ui
