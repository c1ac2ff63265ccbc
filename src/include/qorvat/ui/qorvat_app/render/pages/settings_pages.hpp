#pragma once
// The pages a new device already shows (Security, Updates, Language,
// Conversations and About), drawn into the content column the frame hands
// them, the centred layout the text pages share, and the numbers and texts
// they show.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "qorvat/ui/qorvat_app/render/screen_facts.hpp"
#include "qorvat/ui/qorvat_app/render/pages/settings_frame.hpp"
#include "qorvat/ui/qorvat_logo/qorvat_logo.hpp"
#include "vimra/text/renderer.hpp"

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

// The centred pages' measures: the line unit U = 1.25 × S, the column's centre
// line, the wrap width (column width − U) and the caption style (Oxanium
// 0.75 × B, muted, 400).
struct CentredLayout {
  float unit = 0;
  float centre = 0;
  float wrap = 0;
  vimra::text::TextStyle caption;
};
CentredLayout centred_layout(const SettingsPageArea& area);

// At most this many groups are listed on the Conversations page.
inline constexpr std::size_t kConversationGroupRows = 30;

// Whether another of our devices could reinstate this one: a sibling device
// not locked out, with a known key that is neither retired nor under a
// "fleet.locked." marker.
bool has_reinstating_sibling(const QorvatApp& app);

// The Security page: Wipe alone without an identity; otherwise Lock, Kill,
// Revoke, Wipe and Release (Revoke and Release only with a sibling that can
// reinstate), the approval words of a pending departure, the status line, the
// load-on-startup switch and the auto-attest switch or its handle
// confirmation. Ids: base + 0 Lock, 1 Revoke, 2 Wipe, 3 Release, 4 Kill.
PageExtent draw_security_page(QorvatApp& app, const vimra::paint::Canvas& canvas,
                              vimra::text::TextRenderer& renderer, vimra::host::HitMask* mask,
                              const SettingsPageArea& area);

// The Updates page: the running build, the release channel (base + 1) with
// the notes of the release it offers, the development channel (base + 2), the
// automatic-install switch, and the install's progress under its channel.
PageExtent draw_updates_page(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                             vimra::host::HitMask* mask, const SettingsPageArea& area);

// The Conversations page: atoms and molecules explained, the two newcomer
// choices (base, base + 1) and a row per group with its mute button
// (base + 2 + i), at most kConversationGroupRows. It reports no height.
void draw_conversations_page(QorvatApp& app, const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                             vimra::host::HitMask* mask, const SettingsPageArea& area);

// Sixteen buttons under the title, the current language's in the action colours.
PageExtent draw_language_page(const vimra::paint::Canvas& canvas, vimra::text::TextRenderer& renderer,
                              vimra::host::HitMask* mask, const SettingsPageArea& area);

// The About page's logo: centred in the room above its texts, a quarter of
// the room high and at most one and a half rooms wide; it scrolls with the page.
LogoBox about_logo_box(const SettingsPageArea& area);

// The logo in its room, the principles with the link, the version line (its id
// flips the version words), the clock line and, while expanded, the words.
PageExtent draw_about_page(const QorvatApp& app, const vimra::paint::Canvas& canvas,
                           vimra::text::TextRenderer& renderer, vimra::host::HitMask* mask,
                           const SettingsPageArea& area);

}  // namespace qorvat::ui
