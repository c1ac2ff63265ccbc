#pragma once
// The You page of the Settings screen: the profile rows item by item under
// their category headings with the share hint, each row's label, boxes, share
// pill and separator, then the custom field's heading, box and "Add" button.
// Boxes of items scrolled wholly out of the column are hidden so they take no
// presses.

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_frame.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace qorvat::ui {

class QorvatApp;

// The "Add" button's offset in the page's block.
inline constexpr vimra::host::HitId kYouAddSlot = 2;

void draw_you_page(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                   vimra::host::HitMask* mask, const SettingsPageArea& area);

}  // namespace qorvat::ui
