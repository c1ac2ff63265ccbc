#pragma once
// Three short Settings pages: Recovery (the custodian switch and why there is
// one box), Appearance (a fixed grid of eight rows around the theme dropdown
// and the zoom slider, which stand where the widget placement put them) and
// Notifications (the message switches and the edit-history switch).

#include <array>

#include "qorvat/ui/qorvat_app/render/pages/settings_controls.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_frame.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {

PageExtent draw_recovery_page(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                              vimra::host::HitMask* mask, const SettingsPageArea& area);

PageExtent draw_notifications_page(QorvatApp& app, const vimra::paint::Canvas& canvas,
                                   vimra::text::TextRenderer& renderer, vimra::host::HitMask* mask,
                                   const SettingsPageArea& area);

// The Appearance grid: eight rows of 1.25 × S in a box across 88 % of the
// panel, scrolled with the page.
std::array<LayoutRect, 8> appearance_rows(const SettingsPageArea& area) noexcept;

// Reports no height: the frame's estimate of eight rows bounds its scrolling.
void draw_appearance_page(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                          vimra::host::HitMask* mask, const SettingsPageArea& area);

}  // namespace qorvat::ui
