#pragma once
// The settings pages' layout rules and control drawers: the inset panel, rows
// split by weight, a cursor moving down the panel, action buttons with their
// caption, text pills, pill rows, the two-step clear buttons, and the update
// status and download progress of the Updates page. Sizes are multiples of the
// page's base size.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qorvat/network/updates/update_config.hpp"
#include "qorvat/app/state/update_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/paint/canvas.hpp"
#include "vimra/widgets/checkbox.hpp"
#include "vimra/widgets/textbox.hpp"

namespace vimra::text {
class TextRenderer;
}

namespace qorvat::ui {

// Where the next control goes: its left edge, its top and the width it may take.
struct LayoutCursor {
  float x = 0, y = 0, width = 0;
};

struct LayoutRect {
  float x = 0, y = 0, w = 0, h = 0, radius = 0;
};

// 2·w·h / (w + h); 0 when w + h is 0.
float harmonic_size(float w, float h) noexcept;
LayoutRect layout_rect(float x, float y, float w, float h) noexcept;

// The panel inset by 6 % of its width and 3 % of its height on each side.
LayoutRect inset_panel_layout(float x, float y, float w, float h) noexcept;

// Eight rows stacked downwards, row i as tall as its share of the weights; the
// last takes what remains.
std::array<LayoutRect, 8> split_rows(const LayoutRect& area, const std::array<float, 8>& weights) noexcept;

// What the drawers paint into and the ids the frame compares with.
struct ControlPainter {
  const vimra::paint::Canvas& canvas;
  vimra::text::TextRenderer& renderer;
  vimra::host::HitMask* mask = nullptr;
  vimra::host::HitId focused = vimra::host::kNoHit;
  vimra::host::HitId pressed = vimra::host::kNoHit;
};

// A button row (height 2.4·b, the button 0.8 of it, labelled in Open Sans at
// half the button's height) with id base + offset, in `colours` when enabled
// and the disabled pair otherwise, then its caption wrapped at 0.85·b (weight
// 600 in the warning colour with `warning`, else 400 in the body colour); the
// cursor ends 0.9·b + n·0.85·b·1.25 below the caption's top.
void settings_action_button(ControlPainter& p, LayoutCursor& cursor, float b, std::string_view label,
                            vimra::host::HitId base, vimra::host::HitId offset, bool enabled, bool warning,
                            std::string_view caption, const theme::ButtonColours& colours);

// Lays the pill out at the cursor (its text at size g, at most the cursor
// width but never below 2.6·g, as tall as its wrapped lines), moves the
// cursor below it and paints it.
void layout_text_pill(ControlPainter& p, LayoutCursor& cursor, float g, std::string_view text,
                      vimra::widgets::Checkbox& pill);

// A band 2.2·b high under the cursor with the box (when there is one) centred
// in it, 0.95 of the cursor's width wide and 0.85 of the band high; the
// cursor moves below the band.
void text_box_band(ControlPainter& p, LayoutCursor& cursor, float b, std::optional<vimra::widgets::TextBox>& box,
                   const vimra::paint::PixelRect& clip);

struct PillItem {
  std::string label;
  vimra::host::HitId id = vimra::host::kNoHit;
  bool clickable = true;
  theme::ButtonColours colours = theme::kActionButton;
  bool selected = false;  // shown selected whatever the row's selected id
};

// Colours that leave a button its ordinary faces.
inline constexpr theme::ButtonColours kDefaultFaces{false, 0, 0};

// Buttons 2·h tall left to right, wrapping onto rows 2.5·h apart; each row
// started moves the cursor down by 2.5·h. Returns the buttons' rectangles.
// An item is shown selected when its id is `selected` or it says so itself.
std::vector<LayoutRect> pill_row(ControlPainter& p, LayoutCursor& cursor, float h, std::span<const PillItem> items,
                                 std::string_view family, vimra::host::HitId selected);
// Where pill_row puts the items, moving the cursor as it does; paints nothing.
std::vector<LayoutRect> pill_row_layout(vimra::text::TextRenderer& renderer, LayoutCursor& cursor, float h,
                                        std::span<const PillItem> items, std::string_view family);

// Pill items for options: ids base + offset + i + 1, all clickable; the
// selected id is that of the option whose code is `current` (none when no
// option has it).
struct PillOptions {
  std::vector<PillItem> items;
  vimra::host::HitId selected = vimra::host::kNoHit;
};
PillOptions pill_items_from_options(std::span<const std::string> labels, std::span<const std::uint32_t> codes,
                                    std::uint32_t current, vimra::host::HitId base, vimra::host::HitId offset);

// One Open Sans button in the rectangle.
void draw_button(ControlPainter& p, const LayoutRect& rect, std::string_view label, vimra::host::HitId id,
                 const theme::ButtonColours& colours);

// A button labelled in `family`; a disabled one is drawn but writes no id.
void draw_face(ControlPainter& p, const LayoutRect& rect, std::string_view label, std::string_view family,
               vimra::host::HitId id, bool enabled, const theme::ButtonColours& colours);

// "Clear waves" (id base + 2) and "Clear history" (base + 3) in the first two
// rows, each asking to tap again while armed (0 or 1), and the explanation in
// the third, fitted within that row and `clip`.
void clear_buttons(ControlPainter& p, const std::array<LayoutRect, 3>& rows, std::optional<std::uint8_t> armed,
                   vimra::host::HitId base, float size, const theme::ButtonColours& colours,
                   const std::optional<vimra::paint::PixelRect>& clip = std::nullopt);

// The channel's line on the Updates page and how its button looks: a version
// not newer than the running one is shown disabled.
struct UpdateStatus {
  std::string text;
  theme::ButtonColours colours;
  bool enabled = false;
};
UpdateStatus update_status(const ManifestSlot& state, const network::UpdateVersion& running, std::string_view channel,
                           const theme::ButtonColours& colours, bool busy);

// The optional header, the download's status line and its bar (the filled
// part in front of the track); the cursor ends 0.6·c below the bar's top.
void update_progress(ControlPainter& p, LayoutCursor& cursor, float c, std::optional<std::string_view> header,
                     std::uint64_t received, std::optional<std::uint64_t> total);

// The width of the bar's filled part: min(width, width · received / total);
// none for an unknown or zero total, which draws the track only.
std::optional<float> progress_fill_width(float width, std::uint64_t received, std::optional<std::uint64_t> total);

// "{} B", "{} KiB" or "{}.{} MiB" in the decimal base; the doubling-scale
// size in any other.
std::string format_size_text(std::uint64_t bytes);

// The display text of a profile category key, compared exactly.
std::optional<std::string> profile_category_label(std::string_view key);

}  // namespace qorvat::ui
