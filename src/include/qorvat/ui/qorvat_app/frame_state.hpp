#pragma once
// What the frame reports read of the application besides its screens: the
// debug chord's keys, the scroll the last render left, and the conversation
// screen's overlays and call panel.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/clock.hpp"
#include "vimra/paint/pixel_rect.hpp"
#include "vimra/widgets/button.hpp"
#include "vimra/widgets/slider.hpp"

namespace qorvat::ui {

// The last press and release of the "[" and "]" keys.
struct ChordKeys {
  std::optional<base::Clock::Monotonic> open_press, open_release;
  std::optional<base::Clock::Monotonic> close_press, close_release;
};

// Whether both chord keys are held at `now`: pressed and not released, or
// released less than 40 ms ago (a release in the future counts as recent).
bool chord_held(const ChordKeys& keys, base::Clock::Monotonic now) noexcept;

// The lists a scroll blit may move.
inline constexpr std::uint8_t kConversationList = 1;
inline constexpr std::uint8_t kReadyList = 2;

// The list the render painted: its region, which list, and the rectangles in
// it that must be repainted both where they are and where a scroll moves them.
struct ScrollRegion {
  vimra::paint::PixelRect region;
  std::uint8_t list = 0;
  std::vector<vimra::paint::PixelRect> repaint;
};

// The conversation's strip of buttons with its slider.
struct ButtonStrip {
  std::array<vimra::widgets::Button, 12> buttons;
  vimra::widgets::Slider slider;
};

// The conversation screen's other overlay; its content belongs to the render.
struct ConversationOverlay {};

struct FrameFields {
  ChordKeys chord_keys;
  // The chord test as the last render saw it.
  bool chord_held_at_render = false;
  // Rows scrolled since the last render; positive moves the content down.
  std::int32_t pending_scroll = 0;
  std::optional<ScrollRegion> scroll_region;
  std::optional<ButtonStrip> button_strip;
  std::optional<ConversationOverlay> conversation_overlay;
  // The tab of the contact and molecule panels.
  std::uint8_t panel_page = 0;
  // The add-device screen has nothing more to type.
  bool add_device_done = false;
};

}  // namespace qorvat::ui
