#pragma once
// The Language and About pages of the Settings screen, drawn into the content
// column the frame hands them, and the numbers and texts they show.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qorvat/ui/qorvat_app/render/screen_facts.hpp"
#include "qorvat/ui/qorvat_app/render/settings_frame.hpp"

namespace qorvat::ui {

struct LanguageRow {
  std::string_view label;
  std::uint8_t language = 0;
};
// The languages in the order the page lists them, each under its own name.
extern const std::array<LanguageRow, 16> kLanguageRows;

// The row of the interface language `language` (any value above 15 is English).
std::size_t language_row_of(std::uint8_t language) noexcept;

// The offset in whole milliseconds, ticks × 1000 ÷ 1,420,407,826 truncated
// toward zero, worked in 128 bits.
std::int64_t ticks_to_ms(std::int64_t ticks) noexcept;

// "Clock — not yet checked" before any comparison with true time, else the
// offset with its sign and its uncertainty, in hexadecimal seconds in base 16
// and in milliseconds in the display base otherwise.
std::string about_clock_line(const std::optional<ClockOffset>& offset);

// The page's id offsets in its block.
inline constexpr vimra::host::HitId kAboutVersionSlot = 3;
inline constexpr vimra::host::HitId kAboutLinkSlot = 4;

// The address the About page links to.
inline constexpr std::string_view kPrincipleAddress = "https://velmask.org";

// Sixteen buttons under the title, the current language's in the action colours.
PageExtent draw_language_page(const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                              vimra::host::HitMask* mask, const SettingsPageArea& area);

// Room for the logo, the principles with the link, the version line (its id
// flips the version words), the clock line and, while expanded, the words.
PageExtent draw_about_page(const QorvatApp& app, const vimra::paint::Canvas& canvas,
                           vimra::text::TextRenderer& renderer, vimra::host::HitMask* mask,
                           const SettingsPageArea& area);

}  // namespace qorvat::ui
