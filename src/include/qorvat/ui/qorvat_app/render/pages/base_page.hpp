#pragma once
// The Base page: the three base buttons, a live clock in the chosen base, what
// that base is, a table of the digits of all three bases (a tap on it shows a
// verse, in dozenal only) and, by the base, the dozenal lesson or the
// hexadecimal scales. Every run is centred on the column and clipped to the
// panel.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "qorvat/ui/qorvat_app/render/pages/settings_frame.hpp"
#include "vimra/text/renderer.hpp"

namespace qorvat::ui {

// The page's id offsets in its block: the three base buttons, then the table.
inline constexpr vimra::host::HitId kArabicSlot = 0;
inline constexpr vimra::host::HitId kHexadecimalSlot = 1;
inline constexpr vimra::host::HitId kDozenalSlot = 2;
inline constexpr vimra::host::HitId kDigitsTableSlot = 5;

enum class ShownBase : std::uint8_t { arabic, hexadecimal, dozenal };
// 10 is arabic, 16 hexadecimal, every other base byte dozenal.
ShownBase shown_base(std::uint8_t base) noexcept;

// Row r (0 … 15) of the digits table: the arabic digit below ten, the
// hexadecimal digit, and below twelve the dozenal glyph with its word.
struct DigitsRow {
  std::string arabic, hexadecimal, dozenal;
  friend bool operator==(const DigitsRow&, const DigitsRow&) = default;
};
DigitsRow digits_row(std::uint32_t r);

// Draws the page and returns its height (column top to the last line, plus U).
PageExtent draw_base_page(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                          vimra::host::HitMask* mask, const SettingsPageArea& area);

}  // namespace qorvat::ui
