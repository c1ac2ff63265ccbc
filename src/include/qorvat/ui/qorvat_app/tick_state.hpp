#pragma once
// What the tick keeps between passes for the screens: the screen upkeep's
// memory and everything that moves on screen without new input.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"
#include "qorvat/app/state/tick_fields.hpp"
#include "qorvat/app/state/shown_state.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "vimra/host/hit.hpp"
#include "vimra/widgets/blink.hpp"
#include "vimra/widgets/textbox.hpp"

namespace qorvat::ui {

struct ScreenFields {
  Screen last_screen;
  // The keyboard focus, and the screen it was given on: a focus an action
  // gives with a new screen outlives the tick's screen change.
  std::optional<vimra::host::HitId> focus;
  Screen focus_screen;
  // The chrome layer's two application planes.
  std::size_t app_plane_a = 0;
  std::size_t app_plane_b = 1;
};

// A conversation's view: its scroll and the text boxes of the contact's entry.
struct ConversationView {
  std::array<std::uint8_t, 32> key{};
  float scroll = 0;
  vimra::widgets::TextBox box;
  std::optional<vimra::widgets::TextBox> second_box;
};

struct MotionFields {
  std::optional<base::Clock::Monotonic> last_tick_start;
  float spinner_phase = 0;  // radians in [0, 2π)
  float hue = 0;            // degrees in [0, 360)
  std::uint64_t hue_rng = 0x9E3779B97F4A7C15ull;
  std::int64_t ready_scroll = 0;
  std::int64_t ready_scroll_max = 0;
  float settings_scroll_a = 0, settings_scroll_a_max = 0;
  float settings_scroll_b = 0, settings_scroll_b_max = 0;
  float conversation_scroll_max = 0;
  std::vector<ConversationView> conversation_views;
  // The Ready list's row offset kept by the input side.
  std::int64_t list_offset = 0;
  // Amounts on screens without a scroll target.
  std::int64_t generic_scroll = 0;
  // Compose box scroll still to apply, pixels.
  std::int32_t compose_scroll_pending = 0;
  bool wheel_feed = false;
  bool wheel_feed_alt = false;
  std::int32_t wheel_accumulated = 0;
  std::array<std::int32_t, 5> wheel_history{};  // newest first
  std::int32_t wheel_frames = 0;
  std::int32_t wheel_steps = 0;
  vimra::host::HitId pointer_hit_id = vimra::host::kNoHit;
  // The caret blink: its next toggle and its generator.
  vimra::widgets::Blink caret_blink;
};

}  // namespace qorvat::ui
