#pragma once
// The notices the frame shows besides a screen's content: storage trouble,
// the unattended start, the clock offset and an available update, with their
// texts and colours; the backdrop's tint while storage is in trouble; and the
// "Selected!" window of a device waiting for its sponsor.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qorvat/network/updates/update_config.hpp"
#include "qorvat/ui/qorvat_app/render/render_state.hpp"
#include "qorvat/app/lifecycle/version_text.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/paint/canvas.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace qorvat::ui {

// "clock off — {amount} behind|ahead": seconds in base 16, else hours, minutes
// or seconds (whole, in the display base); zero and positive offsets are behind.
std::string clock_off_text(std::int64_t offset_seconds);

// The notice list in its fixed order, each entry only when its condition holds.
std::vector<Notice> build_notices(const QorvatApp& app);

// The tint handed to the backdrop: TINT while storage lost data or is degraded.
std::optional<std::uint32_t> storage_tint(const QorvatApp& app);

// The "Selected!" window over everything drawn so far: its texts, then the
// fill under the whole canvas.
void draw_selected_window(const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                          const vimra::paint::PixelRect& clip);

}  // namespace qorvat::ui
