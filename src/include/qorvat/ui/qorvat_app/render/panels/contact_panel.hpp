#pragma once
// The contact panel: one contact in the Settings screen's frame with its name
// in the bar and three tabs: About (avatar, name, avatar and identity lines,
// pseudonym), Between you (row counts or history, chain, presence) and Manage
// (Boot, the clear buttons, binding into a molecule and its picker).

#include <cstddef>
#include <string>

#include "qorvat/types/contact.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/host/viewport.hpp"
#include "vimra/paint/canvas.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace qorvat::ui {

class QorvatApp;

// The picker shows ids for its first twelve groups.
inline constexpr std::size_t kPickerGroupsWithIds = 12;

// The contact's ceremony progress, its lines separated by line feeds.
std::string ceremony_status_text(const types::Contact& contact);

// The name in the bar: a sibling device's fleet name, else the published
// name, else "Pending…".
std::string contact_panel_title(AppState& app, const types::Contact& contact);

// The panel's rows for the scroll limit: About 12, the others 9, the open
// picker the number of groups + 10.
float contact_panel_rows(const QorvatApp& app);

void draw_contact_panel(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                        vimra::host::HitMask* mask, const vimra::paint::PixelRect& clip,
                        const vimra::host::Viewport& viewport, vimra::host::HitId pressed);

}  // namespace qorvat::ui
