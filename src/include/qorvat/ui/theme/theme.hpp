#pragma once
// The theme palette (canvas form, where the finalize pass shows 255 minus each
// channel): every named colour the screens, init and the link helpers use, and
// the dimming that derives a softer face from one of them. Entries with equal
// values are distinct roles.

#include <array>
#include <cstdint>
#include <string_view>
#include <variant>

namespace qorvat::ui::theme {

// A button's faces: `face` at rest, `second` in its active state.
struct ButtonColours {
  bool custom = true;
  std::uint32_t face = 0;
  std::uint32_t second = 0;
  friend bool operator==(const ButtonColours&, const ButtonColours&) = default;
};

// Text of the "auto-attest on reboot" and "clock off" notices.
inline constexpr std::uint32_t kNotice = 0xFF0075F0u;
// The action button beside "What's new in …" on the Updates page.
inline constexpr ButtonColours kUpdateButton{true, 0xFFB9CEF5u, 0xFF3874E3u};
// Ordinary action buttons.
inline constexpr ButtonColours kActionButton{true, 0xFFFFBFE2u, 0xFFFF6FBEu};
// Web addresses shown for consent and on the About page.
inline constexpr std::uint32_t kHighlight = 0xFFC8FF01u;
// Link segments in message text; also the face of the link button.
inline constexpr std::uint32_t kLive = 0xFF4CFF01u;
// "Wipe" and "Release".
inline constexpr ButtonColours kWipeButton{true, 0xFFB3D5F0u, 0xFF56A2DCu};
// The Fleet page's row actions and the clock check.
inline constexpr ButtonColours kFleetButton{true, 0xFFC1C5EEu, 0xFF737CD7u};
// Secondary text.
inline constexpr std::uint32_t kMuted = 0xFF7F7F7Fu;
// The "storage degraded" notice.
inline constexpr std::uint32_t kDegraded = 0xFF0075F0u;
// Progress fills, and the track behind them.
inline constexpr std::uint32_t kMark = 0xFFBF00E4u;
inline constexpr std::uint32_t kPaper = 0xFFFFFFFFu;
// The fill behind "Selected!".
inline constexpr std::uint32_t kSelectedFill = 0xFFFFC3ECu;
// The backdrop's tint while storage is in trouble; its alpha is 0.
inline constexpr std::uint32_t kTint = 0x00340D02u;
// Route kinds 0 "LAN" and 2 "WAN".
inline constexpr std::uint32_t kRouteLan = 0xFFFF2B1Fu;
inline constexpr std::uint32_t kRouteWan = 0xFFFF10BBu;
// Accent colours of a peer's link kind, best first: a LAN address, a Wi-Fi
// Direct group address (also route kind 1), another reachable address, online
// without an address, offline.
inline constexpr std::uint32_t kLinkLan = 0xFFFF0000u;
inline constexpr std::uint32_t kLinkDirect = 0xFFC8FF01u;
// Translucent fill over a band of conversation rows.
inline constexpr std::uint32_t kRowsOverlay = 0x30FF00FFu;
// Warnings and failures.
inline constexpr std::uint32_t kAlert = 0xFFFF0000u;
// Action words of rows, the ceremony status line, the lookup hourglass.
inline constexpr std::uint32_t kActionText = 0xFF0058EDu;
// Fill under the conversation and group headers.
inline constexpr std::uint32_t kPanel = 0xFFF4F4F4u;
// The call buttons' main colour while a call rings in, and otherwise.
inline constexpr std::uint32_t kCallRingingFace = 0xFFFFACDCu;
inline constexpr std::uint32_t kCallFace = 0xFFABEBE5u;
// The link dialog's fill.
inline constexpr std::uint32_t kDialog = 0xFFE9E3D8u;
// Emphasised status text, among it "storage lost data".
inline constexpr std::uint32_t kEmphasis = 0xFF00C6AFu;
// Route kind 3 "Relay".
inline constexpr std::uint32_t kRouteRelay = 0xFF0058EDu;
inline constexpr std::uint32_t kLinkNoAddress = 0xFF004BECu;
// The squircle button of the editing and reaction strip.
inline constexpr std::uint32_t kEditStrip = 0xFFFF00C8u;
// Hover and pressed faces of the add and blank buttons.
inline constexpr std::uint32_t kSoftButton = 0xFFD8D9A6u;
// The call buttons' secondary colours while a call rings in, and otherwise.
inline constexpr std::uint32_t kCallRingingGlow = 0xFFFFA1D1u;
inline constexpr std::uint32_t kCallGlow = 0xFF9FDFDAu;
inline constexpr std::uint32_t kLinkReachable = 0xFFFF00E4u;
// The unread ring under a Ready row's avatar.
inline constexpr std::uint32_t kUnreadRing = 0xFF00FF01u;
// The "Open this link?" dialog's text.
inline constexpr std::uint32_t kLinkPrompt = 0xFF0CD7BFu;
// The launch and pairing screens' main texts.
inline constexpr std::uint32_t kTextStrong = 0xFF000000u;
// Primary text.
inline constexpr std::uint32_t kInk = 0xFF0F0F0Fu;
inline constexpr std::uint32_t kLinkOffline = 0xFFFFFFFFu;
// Every screen's accent, among it the update-available notice.
inline constexpr std::uint32_t kAccent = 0xFFFF10BBu;
// The mark of a kept row; the dove button's face is derived from it.
inline constexpr std::uint32_t kMedia = 0xFF004BECu;
// Confirming actions.
inline constexpr ButtonColours kConfirmButton{true, 0xFFAAF5EBu, 0xFF44E5D1u};
// An action button that is not enabled: both faces equal.
inline constexpr ButtonColours kDisabledButton{true, 0xFFDBDBD7u, 0xFFDBDBD7u};

// The call screen's accent when the peer is not a contact.
inline constexpr std::uint32_t kDefaultCallColour = 0xFFABEBE5u;
// The chrome's accents when no contact or call gives it one: online, offline.
inline constexpr std::uint32_t kOnlineAccent = 0xFFBF1FBFu;
inline constexpr std::uint32_t kOfflineAccent = 0xFF1FBFBFu;

// The palette by name, in declaration order.
struct PaletteEntry {
  std::string_view name;
  std::variant<std::uint32_t, ButtonColours> value;
};
inline constexpr std::size_t kPaletteSize = 41;
const std::array<PaletteEntry, kPaletteSize>& palette() noexcept;

// Keeps `keep` of each displayed channel: on the canvas form each of red,
// green and blue c becomes round(255 − keep × (255 − c)) (f32, halves away from
// zero, kept in 0..255); alpha unchanged. A keep above 1 is a programming
// error and ends the process.
std::uint32_t near_black(std::uint32_t colour, float keep) noexcept;

// About 35 % of each displayed channel.
inline std::uint32_t dim_colour(std::uint32_t colour) noexcept { return near_black(colour, 0.35f); }

}  // namespace qorvat::ui::theme
