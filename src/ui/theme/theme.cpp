/*
 * Holds the theme's colours as one ordered table of names and values, and fades a single colour
 * toward black. Colours carry alpha in the top byte and inverted channels below it, so 0xff in a
 * channel is its darkest. The two functions share no state.
 */
#include "qorvat/ui/theme/theme.hpp"

#include <algorithm>
#include <cmath>

#include "base/fatal.hpp"
#include "base/format.hpp"

namespace qorvat::ui::theme {

// The table is built on the first call and the same one is returned by reference from then on.
// Order matters, since entries are also looked up by position. Surplus rows do not compile, but
// missing ones would leave blank entries at the end, so kPaletteSize must change together with the
// rows.
const std::array<PaletteEntry, kPaletteSize>& palette() noexcept {
  static const std::array<PaletteEntry, kPaletteSize> table{{
      {"NOTICE", kNotice},
      {"UPDATE_BUTTON", kUpdateButton},
      {"ACTION_BUTTON", kActionButton},
      {"HIGHLIGHT", kHighlight},
      {"LIVE", kLive},
      {"WIPE_BUTTON", kWipeButton},
      {"FLEET_BUTTON", kFleetButton},
      {"MUTED", kMuted},
      {"DEGRADED", kDegraded},
      {"MARK", kMark},
      {"PAPER", kPaper},
      {"SELECTED_FILL", kSelectedFill},
      {"TINT", kTint},
      {"ROUTE_LAN", kRouteLan},
      {"ROUTE_WAN", kRouteWan},
      {"LINK_LAN", kLinkLan},
      {"LINK_DIRECT", kLinkDirect},
      {"ROWS_OVERLAY", kRowsOverlay},
      {"ALERT", kAlert},
      {"ACTION_TEXT", kActionText},
      {"PANEL", kPanel},
      {"CALL_RINGING_FACE", kCallRingingFace},
      {"CALL_FACE", kCallFace},
      {"DIALOG", kDialog},
      {"EMPHASIS", kEmphasis},
      {"ROUTE_RELAY", kRouteRelay},
      {"LINK_NO_ADDRESS", kLinkNoAddress},
      {"EDIT_STRIP", kEditStrip},
      {"SOFT_BUTTON", kSoftButton},
      {"CALL_RINGING_GLOW", kCallRingingGlow},
      {"CALL_GLOW", kCallGlow},
      {"LINK_REACHABLE", kLinkReachable},
      {"UNREAD_RING", kUnreadRing},
      {"LINK_PROMPT", kLinkPrompt},
      {"TEXT_STRONG", kTextStrong},
      {"INK", kInk},
      {"LINK_OFFLINE", kLinkOffline},
      {"ACCENT", kAccent},
      {"MEDIA", kMedia},
      {"CONFIRM_BUTTON", kConfirmButton},
      {"DISABLED_BUTTON", kDisabledButton},
  }};
  return table;
}

// Scales each channel's distance to 255 by `keep`: 1 returns the colour unchanged, 0 gives full
// black, and alpha is never altered.
std::uint32_t near_black(std::uint32_t colour, float keep) noexcept {
  // NaN compares false here and passes on to the loop.
  if (keep > 1.0f) base::fatal(base::format("near_black: keep {} is not a fraction", keep));
  std::uint32_t out = colour & 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    const float c = static_cast<float>((colour >> shift) & 0xFFu);
    const float r = std::round(255.0f - (255.0f - c) * keep);
    // Bounds the value to a byte before the cast, so no channel spills into its neighbour; a
    // slightly negative `keep` overshoots 255 and ends at full black.
    const float v = r >= 0.0f ? std::min(r, 255.0f) : 0.0f;  // NaN as 0
    out |= static_cast<std::uint32_t>(v) << shift;
  }
  return out;
}

}  // namespace qorvat::ui::theme
