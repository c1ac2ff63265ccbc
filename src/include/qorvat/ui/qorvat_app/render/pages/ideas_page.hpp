#pragma once
// The Ideas page: the box an idea is written in, the two ways to send it, and
// the items sent from this device with what became of each. Every block is
// wrapped once and kept; the service's texts arrive cut (idea_lines).

#include "qorvat/ui/qorvat_app/render/pages/settings_frame.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {

// The page's id offsets: "Send as an idea" and "Send as a fix".
inline constexpr vimra::host::HitId kSendIdeaSlot = 20;
inline constexpr vimra::host::HitId kSendFixSlot = 21;

PageExtent draw_ideas_page(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                           vimra::host::HitMask* mask, const SettingsPageArea& area);

}  // namespace qorvat::ui
