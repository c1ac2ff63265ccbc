#pragma once
// The molecule panel: the open group in the Settings screen's frame with its
// name in the bar and three tabs: About (title box and Rename, "Create a
// molecule!", the history policy with the era, the members), Bind (the
// friends who may be offered a bond) and Manage (mute and leave).

#include <cstddef>
#include <cstdint>

#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/host/viewport.hpp"
#include "vimra/paint/canvas.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace qorvat::ui {

class QorvatApp;

// Offsets in the panel's block.
inline constexpr vimra::host::HitId kMoleculeLeaveSlot = 0;
inline constexpr vimra::host::HitId kMoleculeMuteSlot = 1;
inline constexpr vimra::host::HitId kMoleculeRenameSlot = 2;
inline constexpr vimra::host::HitId kMoleculeCreateSlot = 3;
inline constexpr vimra::host::HitId kMoleculeFirstCandidateSlot = 8;
inline constexpr std::size_t kMoleculeCandidates = 32;

// The panel's rows for the scroll limit: About the members + 6 (6 without an
// open molecule), Bind min(friends + 3, 35), Manage 6.
float molecule_panel_rows(QorvatApp& app);

void draw_molecule_panel(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                         vimra::host::HitMask* mask, const vimra::paint::PixelRect& clip,
                         const vimra::host::Viewport& viewport, vimra::host::HitId pressed);

}  // namespace qorvat::ui
